import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Domivo

// A button whose screen-reader "press" does what a click does.
Button {
    id: control
    property string iconName
    property bool filled: true
    property color fillColor: Theme.primary
    property color textColor: filled ? Theme.textOnPrimary : Theme.primary

    font.capitalization: Font.MixedCase
    font.pixelSize: 15
    font.weight: Font.Medium
    flat: !filled
    highlighted: filled
    Material.background: filled ? fillColor : "transparent"
    Material.foreground: textColor
    implicitHeight: 50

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
