import QtQuick
import Domivo

// A raised panel: the card colour with a hairline border over a soft drawn shadow. Drawn shapes
// rather than a layer effect: the software renderer, used on machines without a graphics card,
// drops shader effects.
Item {
    property real radius: 12
    property color color: Theme.card

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -3
        anchors.leftMargin: -1
        anchors.rightMargin: -1
        radius: parent.radius + 1
        color: "transparent"
        border.width: 6
        border.color: Theme.alpha(Theme.panelShadow, Theme.panelShadow.a * 0.5)
    }
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1.5
        radius: parent.radius
        color: "transparent"
        border.width: 6
        border.color: Theme.panelShadow
    }
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: parent.color
        border.width: 1
        border.color: Theme.panelBorder
    }
}
