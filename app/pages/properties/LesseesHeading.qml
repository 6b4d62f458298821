import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// "Lessees (3)" over the list, with the overdue count as a red badge when there is one.
RowLayout {
    id: heading
    required property PropertyDetailPageState detail

    Label {
        objectName: "lesseesLine"
        Layout.fillWidth: true
        text: "Lessees (" + heading.detail.lessees.count + ")"
        font.pixelSize: 18
        font.bold: true
        color: Theme.textOnBackground
    }
    Rectangle {
        objectName: "overdueBadge"
        visible: heading.detail.overdueCount > 0
        radius: height / 2
        color: Theme.accentRed
        implicitHeight: 28
        implicitWidth: badgeRow.implicitWidth + 20
        Accessible.role: Accessible.StaticText
        Accessible.name: badgeText.text
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 4
            Icon {
                name: "error"
                size: 16
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: badgeText
                text: heading.detail.overdueCount + " OVERDUE"
                color: "white"
                font.pixelSize: 12
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
