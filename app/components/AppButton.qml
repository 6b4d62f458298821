import QtQuick
import QtQuick.Templates as T
import Domivo

// A button whose screen-reader "press" does what a click does. On the template, not the style's
// Button: it draws all of itself, and the style's button would load its shadow effect's types
// with the first screen. The insets and padding are the style's, so it measures the same.
T.Button {
    id: control
    property string iconName
    property bool filled: true
    property color fillColor: Theme.action
    property color textColor: filled ? Theme.textOnAction : Theme.link

    font.capitalization: Font.MixedCase
    font.pixelSize: 15
    font.weight: Font.Medium
    property real radius: 8
    implicitHeight: 50
    implicitWidth: Math.max(64, contentItem.implicitWidth + leftPadding + rightPadding)
    topInset: 6
    bottomInset: 6
    padding: 12
    leftPadding: 20
    rightPadding: 20
    spacing: 6
    hoverEnabled: true
    // Enter activates the focused button, as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    // Drawn here rather than by the style: the software renderer (used without a graphics card)
    // drops the style's shadow effect and the fill with it. The shadow is a plain offset shape.
    background: Item {
        implicitHeight: 50
        Rectangle {
            visible: control.filled && control.enabled
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            radius: control.radius
            color: Theme.alpha(Theme.shadow, control.pressed ? 0.10 : 0.18)
        }
        Rectangle {
            anchors.fill: parent
            radius: control.radius
            color: control.filled ? (control.enabled ? control.fillColor : Theme.disabledFill)
                                  : "transparent"
            Rectangle {
                // Hover and press feedback, inside the outline.
                anchors.fill: parent
                radius: parent.radius
                color: control.textColor
                opacity: control.pressed ? 0.16 : control.hovered ? 0.08 : 0
            }
        }
        FocusRing {
            shown: control.visualFocus
            controlRadius: control.radius
        }
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            spacing: 8
            anchors.centerIn: parent
            Icon {
                visible: control.iconName !== ""
                name: control.iconName
                size: 20
                color: control.textColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: control.text
                font: control.font
                color: control.textColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Accessible.name: text
    Accessible.onPressAction: control.clicked()
}
