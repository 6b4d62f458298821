import QtQuick
import QtQuick.Controls
import Domivo

// A text button in the accent colour.
AbstractButton {
    id: control
    property color color: Theme.link
    property real fontSize: 14
    padding: 8
    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(36, label.implicitHeight + topPadding + bottomPadding)
    hoverEnabled: true

    contentItem: Text {
        id: label
        text: control.text
        color: control.color
        font.pixelSize: control.fontSize
        font.weight: Font.Medium
        font.underline: control.hovered
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    focusPolicy: Qt.StrongFocus
    // Enter activates the focused link, as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    background: Rectangle {
        radius: 6
        color: Theme.alpha(control.color, control.pressed ? 0.12 : 0)
        FocusRing {
            shown: control.visualFocus
            gap: 1
            controlRadius: 6
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: control.clicked()
}
