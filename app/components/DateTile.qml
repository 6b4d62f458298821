import QtQuick
import QtQuick.Controls
import Domivo

// A date shown in a field's frame: icon, raised caption, the date, a drop-down arrow. It is the
// same frame as the text fields beside it (FieldFrame), so their outlines, icons and texts line
// up. Activating it (click, Enter or Space) asks for the picker.
AbstractButton {
    id: tile
    property string caption
    property string dateText
    property string iconName: "calendar_today"

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    implicitWidth: frame.implicitWidth
    implicitHeight: frame.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: caption
    Accessible.description: dateText
    Accessible.onPressAction: tile.clicked()
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()

    background: Rectangle {
        radius: 8
        color: tile.hovered ? Theme.alpha(Theme.primary, 0.04) : "transparent"
    }

    contentItem: FieldFrame {
        id: frame
        label: tile.caption
        iconName: tile.iconName
        focused: tile.activeFocus
        empty: false
        editorItems: Text {
            objectName: "dateTileText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 7
            text: tile.dateText
            font.pixelSize: 16
            color: Theme.textOnSurface
            elide: Text.ElideRight
        }
        Icon { name: "arrow_drop_down"; color: Theme.textOnSurfaceVariant }
    }
}
