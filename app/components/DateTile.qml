import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// A date shown as a tile: icon, small caption, the date, a drop-down arrow. Activating it
// (click, Enter or Space) asks for the picker.
AbstractButton {
    id: tile
    property string caption
    property string dateText
    property string iconName: "calendar_today"

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: 64
    padding: 12
    Accessible.role: Accessible.Button
    Accessible.name: caption
    Accessible.description: dateText
    Accessible.onPressAction: tile.clicked()
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()

    background: Rectangle {
        radius: 8
        color: tile.hovered ? Theme.alpha(Theme.primary, 0.04)
                            : "transparent"
        border.width: tile.activeFocus ? 2 : 1
        border.color: tile.activeFocus ? Theme.primary : Theme.restingOutline
        FocusRing { shown: tile.visualFocus; controlRadius: 8 }
    }

    contentItem: RowLayout {
        spacing: 12
        Icon { name: tile.iconName; size: 22; color: Theme.primary; Layout.preferredWidth: 24 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: tile.caption
                font.pixelSize: 12
                color: Theme.textOnSurfaceVariant
            }
            Text {
                objectName: "dateTileText"
                text: tile.dateText
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Theme.textOnSurface
            }
        }
        Icon { name: "arrow_drop_down"; color: Theme.textOnSurfaceVariant; Layout.preferredWidth: 24 }
    }
}
