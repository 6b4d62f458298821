import QtQuick
import Domivo

// A small rounded label with an optional leading icon: the lessee cards' date, status and
// days-left chips. A border in the text's colour when `outlined`.
Rectangle {
    id: chip
    property string text
    property string iconName
    property color textColor: Theme.textOnSurfaceVariant
    property color fillColor: Theme.alpha(Theme.primary, 0.08)
    property bool outlined: false
    property bool bold: false

    implicitWidth: row.implicitWidth + 14
    implicitHeight: Math.max(22, row.implicitHeight + 6)
    radius: height / 2
    color: fillColor
    border.width: outlined ? 1 : 0
    border.color: textColor
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Icon {
            visible: chip.iconName !== ""
            name: chip.iconName
            size: 13
            color: chip.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: chip.text
            color: chip.textColor
            font.pixelSize: 11
            font.bold: chip.bold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
