import QtQuick
import QtQuick.Layouts
import Domivo

// One figure of a page: an icon in a tinted circle, the value in the card's colour (scaled
// down to fit) and its title below.
RaisedPanel {
    id: card
    property string title
    property string value
    property string iconName
    property color accent: Theme.primary

    implicitHeight: column.implicitHeight + 24
    radius: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6
        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 18
            color: Theme.alpha(card.accent, 0.12)
            Icon {
                anchors.centerIn: parent
                name: card.iconName
                size: 20
                color: card.accent
            }
        }
        Text {
            objectName: "statValue"
            Layout.fillWidth: true
            text: card.value
            color: card.accent
            font.bold: true
            font.pixelSize: 20
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            elide: Text.ElideNone
        }
        Text {
            objectName: "statTitle"
            Layout.fillWidth: true
            text: card.title
            color: Theme.statTitle
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
