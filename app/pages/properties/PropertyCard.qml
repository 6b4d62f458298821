import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// One property: type badge, name, type and period, amount per period, shortened address.
// A tap anywhere on the card opens it.
AbstractButton {
    id: card
    property string name
    property string symbol
    property string typeLine
    property string amountLine
    property string addressLine
    signal open()

    hoverEnabled: true
    padding: 14
    onClicked: card.open()
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.onPressAction: card.open()

    background: Rectangle {
        radius: 12
        color: Theme.card
        border.width: Theme.dark ? 0 : 1
        border.color: Qt.rgba(0, 0, 0, 0.06)
        layer.enabled: false
        Rectangle {
            // Tap and hover feedback, inside the rounded outline.
            anchors.fill: parent
            radius: parent.radius
            color: Theme.primary
            opacity: card.pressed ? 0.12 : card.hovered ? 0.05 : 0
        }
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 24
            color: Theme.dark ? "#1D3A5C" : "#E3F2FD"
            Text {
                anchors.centerIn: parent
                text: card.symbol
                font.pixelSize: 24
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3
            Label {
                objectName: "cardName"
                text: card.name
                font.pixelSize: 16
                font.bold: true
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "cardType"
                text: card.typeLine
                font.pixelSize: 13
                color: Theme.textOnSurfaceVariant
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "cardAmount"
                text: card.amountLine
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.primary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "cardAddress"
                text: card.addressLine
                font.pixelSize: 13
                color: Theme.muted
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Icon {
            name: "arrow_forward_ios"
            size: 16
            color: Theme.muted
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
