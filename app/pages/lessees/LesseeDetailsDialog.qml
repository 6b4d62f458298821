pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Everything the program knows about one lessee, its rent status, a call button and the way to
// the update page. Closes on "Close", on the edit button and on a click outside.
Dialog {
    id: dialog
    objectName: "lesseeDetailsDialog"
    property LesseeDetailsDialogState details: null
    signal editRequested(LesseeDetailsDialogState state)
    // Stays open underneath: the dialog shows the lessee as it stands after the payment.
    signal recordPaymentRequested(LesseeDetailsDialogState state)
    signal paymentsRequested(LesseeDetailsDialogState state)

    function show(state) {
        if (!state)
            return
        details = state
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 420, 460)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    background: Rectangle { radius: 16; color: Theme.card }
    Overlay.modal: Rectangle { color: Theme.scrim }

    contentItem: Flickable {
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            width: parent.width
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    radius: 24
                    color: Theme.alpha(Theme.primary, 0.1)
                    Text {
                        anchors.centerIn: parent
                        text: dialog.details ? dialog.details.initial : ""
                        color: Theme.primary
                        font.pixelSize: 20
                        font.bold: true
                    }
                }
                Label {
                    objectName: "detailsName"
                    Layout.fillWidth: true
                    text: dialog.details ? dialog.details.name : ""
                    font.pixelSize: 22
                    font.bold: true
                    color: Theme.textOnSurface
                    wrapMode: Text.Wrap
                }
                IconButton {
                    objectName: "editLesseeButton"
                    iconName: "edit"
                    color: Theme.link
                    text: "Edit lessee"
                    onClicked: dialog.edit()
                }
            }

            Repeater {
                model: dialog.details ? [
                    ["Occupation", dialog.details.occupation],
                    ["Phone", dialog.details.phone],
                    ["Email", dialog.details.email],
                    ["Unit", dialog.details.unit],
                    ["Last Rent Date", dialog.details.lastRentDate],
                    ["Lease Renewal", dialog.details.leaseRenewal]
                ] : []
                delegate: RowLayout {
                    id: detailRow
                    required property var modelData
                    objectName: "detailRow"
                    Layout.fillWidth: true
                    spacing: 8
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData[0] + ": " + modelData[1]
                    Label {
                        objectName: "detailLabel"
                        Layout.preferredWidth: 100
                        Layout.alignment: Qt.AlignTop
                        text: detailRow.modelData[0] + ":"
                        font.bold: true
                        color: Theme.textOnSurface
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "detailValue"
                        Layout.fillWidth: true
                        text: detailRow.modelData[1]
                        color: Theme.textOnSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            Rectangle {
                objectName: "detailsStatusBox"
                Layout.fillWidth: true
                implicitHeight: statusText.implicitHeight + 20
                radius: 10
                color: dialog.details ? dialog.details.statusBackground : "transparent"
                border.width: 1
                border.color: dialog.details ? dialog.details.statusColor : "transparent"
                Label {
                    id: statusText
                    objectName: "detailsStatusText"
                    anchors.centerIn: parent
                    width: parent.width - 20
                    horizontalAlignment: Text.AlignHCenter
                    text: dialog.details ? dialog.details.statusLine : ""
                    color: dialog.details ? dialog.details.statusColor : Theme.textOnSurface
                    font.bold: true
                    wrapMode: Text.Wrap
                }
            }

            // The rent ledger, from a server that keeps one.
            ColumnLayout {
                objectName: "detailsLedger"
                visible: dialog.details !== null && dialog.details.canRecordPayment
                Layout.fillWidth: true
                spacing: 8
                BalanceChip {
                    objectName: "detailsBalanceChip"
                    Layout.alignment: Qt.AlignHCenter
                    text: dialog.details ? dialog.details.balanceChip : ""
                    kind: dialog.details ? dialog.details.balanceKind : ""
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    AppButton {
                        objectName: "detailsRecordPaymentButton"
                        text: "Record payment"
                        iconName: "add_card"
                        implicitHeight: 44
                        onClicked: dialog.recordPaymentRequested(dialog.details)
                    }
                    AppButton {
                        objectName: "detailsPaymentsButton"
                        text: "Payments"
                        iconName: "receipt_long"
                        filled: false
                        implicitHeight: 44
                        onClicked: dialog.showPayments()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    objectName: "closeDetailsButton"
                    Layout.fillWidth: true
                    text: "Close"
                    onClicked: dialog.close()
                }
                RoundButton {
                    id: callButton
                    objectName: "callButton"
                    implicitWidth: 50
                    implicitHeight: 50
                    contentItem: Icon { name: "phone"; color: Theme.textOnPrimary }
                    background: Rectangle {
                        radius: width / 2
                        color: Theme.figureGreen
                        FocusRing { shown: callButton.visualFocus; controlRadius: 25 }
                    }
                    Accessible.name: "Call"
                    onClicked: dialog.details.call()
                    Accessible.onPressAction: dialog.details.call()
                }
            }

            // No dialler on this desktop: say so, and offer the number to dial by hand.
            RowLayout {
                objectName: "callProblem"
                visible: dialog.details !== null && dialog.details.callProblem !== ""
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "callProblemText"
                    Layout.fillWidth: true
                    text: dialog.details ? dialog.details.callProblem : ""
                    color: Theme.textOnSurfaceVariant
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                LinkButton {
                    objectName: "copyPhoneButton"
                    text: dialog.details && dialog.details.phoneCopied ? "Number copied" : "Copy number"
                    onClicked: dialog.details.copyPhone()
                }
            }
        }
    }

    function showPayments() {
        const state = details
        close()
        paymentsRequested(state)
    }

    function edit() {
        const state = details
        close()
        editRequested(state)
    }
}
