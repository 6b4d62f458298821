pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// The keyboard shortcuts, as the platform writes their keys (F1 opens it).
Dialog {
    id: dialog
    objectName: "shortcutsDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 440, 440)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    background: Rectangle { radius: 16; color: Theme.card }
    Overlay.modal: Rectangle { color: Theme.scrim }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: "Keyboard shortcuts"
            font.pixelSize: 20
            font.bold: true
            color: Theme.textOnSurface
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        ColumnLayout {
            objectName: "shortcutRows"
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ShortcutKeys.helpRows
                delegate: RowLayout {
                    id: shortcutRow
                    required property var modelData
                    objectName: "shortcutRow"
                    Layout.fillWidth: true
                    spacing: 16
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.action + ": " + modelData.keys
                    Label {
                        text: shortcutRow.modelData.action
                        color: Theme.textOnSurface
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Accessible.ignored: true
                    }
                    Label {
                        objectName: "shortcutKeys"
                        text: shortcutRow.modelData.keys
                        color: Theme.link
                        font.weight: Font.Medium
                        horizontalAlignment: Text.AlignRight
                        Accessible.ignored: true
                    }
                }
            }
        }
        AppButton {
            id: closeButton
            objectName: "closeShortcutsButton"
            text: "Close"
            implicitHeight: 44
            Layout.alignment: Qt.AlignRight
            onClicked: dialog.close()
        }
    }
    onOpened: closeButton.forceActiveFocus(Qt.TabFocusReason)
}
