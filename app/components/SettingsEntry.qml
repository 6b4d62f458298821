import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// One row of a settings list: an icon, a title, an optional second line, and at its end either
// a forward arrow or a switch. The whole row is the control: a click, Space, or a screen
// reader's press or toggle does what the row does.
AbstractButton {
    id: entry
    property string iconName
    property string subtitle
    property bool showArrow: false
    property bool isSwitch: false
    property bool on: false
    // For a switch row: the new position the user asked for.
    signal switched(bool value)

    function activate() {
        if (!enabled)
            return
        if (isSwitch)
            switched(!on)
        else
            clicked()
    }

    implicitWidth: 320
    implicitHeight: Math.max(56, row.implicitHeight + 16)
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    leftPadding: 16
    rightPadding: 16
    opacity: enabled ? 1 : 0.45

    background: Rectangle {
        color: entry.pressed ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
             : entry.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.05)
             : "transparent"
        border.width: entry.visualFocus ? 2 : 0
        border.color: Theme.primary
        radius: 4
    }

    contentItem: RowLayout {
        id: row
        spacing: 16
        Icon {
            name: entry.iconName
            size: 24
            color: Theme.textOnSurfaceVariant
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                text: entry.text
                color: Theme.textOnSurface
                font.pixelSize: 16
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                visible: entry.subtitle !== ""
                text: entry.subtitle
                color: Theme.muted
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Icon {
            visible: entry.showArrow
            name: "chevron_right"
            color: Theme.textOnSurfaceVariant
        }
        // Drawn here rather than by the style's Switch: the software renderer (used without a
        // graphics card) drops the style's shadowed handle. Only drawn: the row takes the input.
        Rectangle {
            objectName: "switch"
            visible: entry.isSwitch
            implicitWidth: 44
            implicitHeight: 24
            radius: 12
            color: entry.on ? Theme.primary
                            : Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.35)
            Behavior on color { ColorAnimation { duration: 120 } }
            Rectangle {
                width: 18
                height: 18
                radius: 9
                y: 3
                x: entry.on ? parent.width - width - 3 : 3
                color: entry.on ? Theme.textOnPrimary : Theme.surface
                Behavior on x { NumberAnimation { duration: 120 } }
            }
            MouseArea { anchors.fill: parent; onClicked: entry.activate() }
        }
    }

    // A click on the row (its switch included).
    onClicked: if (isSwitch) switched(!on)

    Accessible.role: isSwitch ? Accessible.CheckBox : Accessible.Button
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.checkable: isSwitch
    Accessible.checked: isSwitch && on
    Accessible.onPressAction: entry.activate()
    Accessible.onToggleAction: entry.activate()
}
