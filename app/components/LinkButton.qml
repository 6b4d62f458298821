import QtQuick
import QtQuick.Controls
import Domivo

// A text button in the primary colour.
AbstractButton {
    id: control
    property color color: Theme.primary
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
    background: Rectangle {
        radius: 6
        color: control.pressed ? Qt.rgba(0.12, 0.53, 0.9, 0.12) : "transparent"
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: control.clicked()
}
