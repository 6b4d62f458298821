import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// An existing lessee: the shared lessee form, prefilled, with a delete action.
Page {
    id: page
    objectName: "updateLesseePage"
    // The screen's arguments: a Lessee record, handed on to the state as it is, and the
    // Property it rents (optional: a screen opened from outside may not have it).
    required property var lessee
    property var property
    background: Rectangle { color: Theme.background }
    header: TopBar {
        id: topBar
        title: form.isDeleting ? "" : form.title
        centerTitle: false
        ToolButton {
            id: deleteButton
            objectName: "deleteLesseeButton"
            visible: !form.isDeleting
            background: FocusRing { shown: deleteButton.visualFocus; controlRadius: 20; border.color: Theme.barText }
            // Red on a white disc: red alone would hardly show on the blue bar.
            contentItem: Item {
                implicitWidth: 32
                implicitHeight: 32
                Rectangle { anchors.fill: parent; radius: 16; color: Theme.barText }
                Icon { anchors.centerIn: parent; name: "delete"; size: 20; color: Theme.accentRed }
            }
            ToolTip.visible: hovered
            ToolTip.text: "Delete Lessee"
            Accessible.name: "Delete Lessee"
            onClicked: confirm.open()
            Accessible.onPressAction: confirm.open()
        }
    }

    // The record is a C++ value from the models library, which the linter does not read.
    UpdateLesseeState { id: form; lessee: page.lessee } // qmllint disable type

    PageShortcuts {
        active: form.onTop
        back: topBar.showBack
    }

    LesseeForm {
        anchors.fill: parent
        visible: !form.isDeleting
        form: form
    }

    ColumnLayout {
        objectName: "deletingView"
        visible: form.isDeleting
        anchors.centerIn: parent
        spacing: 16
        BusyIndicator { running: parent.visible; Layout.alignment: Qt.AlignHCenter }
        Label {
            text: "Deleting Lessee... Please wait!"
            color: Theme.textOnBackground
            Layout.alignment: Qt.AlignHCenter
        }
    }

    // Deleting asks first; a click outside does not answer for the user.
    Dialog {
        id: confirm
        objectName: "deleteConfirmDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 32 : 400, 400)
        modal: true
        closePolicy: Popup.CloseOnEscape
        title: "Delete Lessee"
        padding: 20
        background: Rectangle { radius: 16; color: Theme.card }
        Overlay.modal: Rectangle { color: Theme.scrim }
        onOpened: noButton.forceActiveFocus()
        header: Label {
            text: confirm.title
            padding: 20
            bottomPadding: 0
            font.pixelSize: 20
            font.bold: true
            color: Theme.textOnSurface
        }
        contentItem: Label {
            text: "Do you really want to delete this lessee?"
            color: Theme.textOnSurfaceVariant
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                id: noButton
                objectName: "deleteNoButton"
                text: "No"
                filled: false
                implicitHeight: 40
                onClicked: confirm.close()
            }
            AppButton {
                objectName: "deleteNowButton"
                text: "Delete Now"
                filled: false
                textColor: Theme.error
                implicitHeight: 40
                Layout.rightMargin: 12
                Layout.bottomMargin: 12
                onClicked: {
                    confirm.close()
                    form._deleteLessee()
                }
            }
        }
    }
}
