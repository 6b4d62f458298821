import QtQuick
import QtQuick.Controls
import Domivo

// A round icon button (top bar actions, a field's clear button). `text` is its accessible name and
// tool tip; the hover, press and focus marks are circles centred on the icon.
AbstractButton {
    id: control
    property string iconName
    property color color: Theme.textOnSurfaceVariant
    property real iconSize: 24
    property color ringColor: Theme.focusRing

    implicitWidth: 48
    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    // Enter activates the focused button, as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Icon {
        name: control.iconName
        size: control.iconSize
        color: control.color
    }
    background: Item {
        implicitWidth: 48
        implicitHeight: 48
        Rectangle {
            id: circle
            width: 40
            height: 40
            radius: 20
            anchors.centerIn: parent
            color: Theme.alpha(control.color, control.pressed ? 0.18 : control.hovered ? 0.10 : 0)
            FocusRing {
                shown: control.visualFocus
                gap: 2
                controlRadius: circle.radius
                border.color: control.ringColor
            }
        }
    }

    ToolTip.visible: hovered && text !== ""
    ToolTip.delay: 600
    ToolTip.text: text
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: control.clicked()
}
