import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// One lessee who needs attention: name, property and unit, how many days late or left, what is
// owed, and the three things a landlord does about it, in place.
RaisedPanel {
    id: row
    property string name
    property string initial
    property string propertyName
    property string unitInfo
    property string daysText
    property color statusColor
    property color statusBackground
    property string arrearsText
    property string phone
    property string email
    property bool canRecordPayment: false
    signal recordPaymentRequested()
    signal callRequested()
    signal emailRequested()

    implicitHeight: content.implicitHeight + 24
    radius: 12

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: Theme.alpha(row.statusColor, 0.18)
            Text {
                anchors.centerIn: parent
                text: row.initial
                color: Theme.textOnSurface
                font.pixelSize: 17
                font.bold: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "attentionName"
                Layout.fillWidth: true
                text: row.name
                color: Theme.textOnSurface
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "attentionPlace"
                Layout.fillWidth: true
                text: row.unitInfo !== "" ? row.propertyName + " · " + row.unitInfo
                                          : row.propertyName
                color: Theme.textOnSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 2
                spacing: 6
                Chip {
                    objectName: "attentionDays"
                    text: row.daysText
                    iconName: "schedule"
                    textColor: row.statusColor
                    fillColor: row.statusBackground
                    outlined: true
                    bold: true
                }
                BalanceChip {
                    objectName: "attentionArrears"
                    text: row.arrearsText
                    kind: "owes"
                }
            }
            Flow {
                Layout.fillWidth: true
                Layout.leftMargin: -8
                spacing: 0
                LinkButton {
                    objectName: "attentionRecordPayment"
                    visible: row.canRecordPayment
                    text: "Record payment"
                    onClicked: row.recordPaymentRequested()
                }
                LinkButton {
                    objectName: "attentionCall"
                    visible: row.phone !== ""
                    text: "Call"
                    onClicked: row.callRequested()
                }
                LinkButton {
                    objectName: "attentionEmail"
                    visible: row.email !== ""
                    text: "E-mail"
                    onClicked: row.emailRequested()
                }
            }
        }
    }
}
