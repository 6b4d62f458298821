import QtQuick
import QtQuick.Controls
import Domivo

// One choice of property type: its symbol over its name, tinted with a thicker primary border
// while it is the chosen one.
AbstractButton {
    id: tile
    property string symbol
    property bool selected: false
    property real textScale: 1

    implicitWidth: Math.max(96 * textScale, name.implicitWidth + 24)
    implicitHeight: 84 * textScale
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: 12
        color: tile.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
             : tile.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.05)
             : "transparent"
        border.width: tile.selected ? 2 : 1
        border.color: tile.selected ? Theme.primary
                    : tile.visualFocus ? Theme.primary
                    : Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.5)
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    contentItem: Column {
        spacing: 4
        topPadding: (tile.availableHeight - implicitHeight) / 2
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.symbol
            font.pixelSize: 28 * tile.textScale
            Accessible.ignored: true
        }
        Text {
            id: name
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.text
            color: tile.selected ? Theme.primary : Theme.textOnSurface
            font.pixelSize: 14 * tile.textScale
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
        }
    }

    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tile.clicked()
}
