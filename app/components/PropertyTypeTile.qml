import QtQuick
import QtQuick.Controls
import Domivo

// One choice of property type: its symbol over its name, tinted with a thicker primary border
// while it is the chosen one. Its width does not depend on the choice (the name is measured in
// the bold weight it takes when chosen), so choosing never moves the tiles.
AbstractButton {
    id: tile
    property string symbol
    property bool selected: false
    property real textScale: 1
    // The width this tile needs; a row of tiles gives each the widest of these.
    readonly property real naturalWidth: Math.max(96 * textScale, boldName.advanceWidth + 24)

    implicitWidth: naturalWidth
    implicitHeight: 84 * textScale
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    TextMetrics {
        id: boldName
        text: tile.text
        font.pixelSize: 14 * tile.textScale
        font.weight: Font.DemiBold
    }

    background: Rectangle {
        radius: 12
        color: tile.selected ? Theme.alpha(Theme.primary, 0.12)
             : tile.hovered ? Theme.alpha(Theme.primary, 0.05)
             : "transparent"
        border.width: tile.selected ? 2 : 1
        border.color: tile.selected ? Theme.primary : Theme.restingOutline
        Behavior on color { ColorAnimation { duration: 120 } }
        FocusRing {
            shown: tile.visualFocus
            controlRadius: 12
        }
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
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.text
            color: tile.selected ? Theme.link : Theme.textOnSurface
            font.pixelSize: 14 * tile.textScale
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
        }
    }

    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tile.clicked()
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()
}
