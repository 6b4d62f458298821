import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// A property at the top of its screens (the detail page, the add-lessee form): its type symbol
// in a tinted square, its name, its type and one line in the accent colour (the renewal).
RaisedPanel {
    id: header
    property string symbol
    property string name
    property string type
    property string line
    // The accent line's objectName; the screens' tests find it by their own names.
    property string lineObjectName: "propertyLine"
    // The form's smaller card; the detail page's is larger.
    property bool compact: false

    readonly property real pad: compact ? 14 : 16
    implicitHeight: row.implicitHeight + 2 * pad
    radius: 14

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: header.pad
        spacing: header.compact ? 12 : 14
        Rectangle {
            readonly property real side: header.compact ? 44 : 56
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            Layout.alignment: Qt.AlignTop
            radius: header.compact ? 10 : 12
            color: Theme.alpha(Theme.primary, 0.12)
            Text {
                anchors.centerIn: parent
                text: header.symbol
                font.pixelSize: header.compact ? 22 : 28
                Accessible.ignored: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: header.name
                font.pixelSize: header.compact ? 16 : 20
                font.bold: true
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: header.type
                color: Theme.muted
                wrapMode: Text.Wrap
            }
            Label {
                objectName: header.lineObjectName
                Layout.fillWidth: true
                text: header.line
                color: Theme.primary
                font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
        }
    }
}
