import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// One lessee in a property's list: letter badge, name, unit, the two date chips, the status chip
// and, near the renewal, the days-left chip. Activating it opens the lessee's details.
AbstractButton {
    id: card
    property string initial
    property string unitInfo
    property string dueChip
    property string renewChip
    property string statusText
    property color statusColor
    property color statusBackground
    property string daysLeftChip
    property string balanceChip
    property string balanceKind
    property bool canRecordPayment: false
    signal recordPaymentRequested()

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: content.implicitHeight + 24
    padding: 12
    Accessible.role: Accessible.Button
    Accessible.name: text + ", " + statusText + (balanceChip !== "" ? ", " + balanceChip : "")
    Accessible.onPressAction: card.clicked()
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()

    background: RaisedPanel {
        radius: 12
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.alpha(Theme.primary, card.down ? 0.10 : card.hovered ? 0.04 : 0)
        }
        FocusRing { shown: card.visualFocus; controlRadius: 12 }
    }

    contentItem: RowLayout {
        id: content
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 22
            color: Theme.alpha(Theme.primary, 0.12)
            Text {
                objectName: "lesseeInitial"
                anchors.centerIn: parent
                text: card.initial
                color: Theme.primary
                font.pixelSize: 18
                font.bold: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "lesseeName"
                Layout.fillWidth: true
                text: card.text
                color: Theme.textOnSurface
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: card.unitInfo !== ""
                text: card.unitInfo
                color: Theme.muted
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Chip { objectName: "dueChip"; text: card.dueChip; iconName: "calendar_today" }
                Chip { objectName: "renewChip"; text: card.renewChip; iconName: "autorenew" }
                BalanceChip { objectName: "balanceChip"; text: card.balanceChip; kind: card.balanceKind }
            }
            LinkButton {
                objectName: "recordPaymentButton"
                visible: card.canRecordPayment
                Layout.leftMargin: -8
                text: "Record payment"
                onClicked: card.recordPaymentRequested()
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            spacing: 6
            Chip {
                objectName: "statusChip"
                Layout.alignment: Qt.AlignRight
                text: card.statusText
                textColor: card.statusColor
                fillColor: card.statusBackground
                outlined: true
                bold: true
            }
            Chip {
                objectName: "daysLeftChip"
                Layout.alignment: Qt.AlignRight
                visible: card.daysLeftChip !== ""
                text: card.daysLeftChip
                textColor: Theme.figureOrange
                fillColor: Theme.alpha(Theme.figureOrange, 0.1)
                outlined: true
            }
        }
    }
}
