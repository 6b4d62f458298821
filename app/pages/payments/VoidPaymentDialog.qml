import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Asks why a payment is voided, and confirms: a voided payment stays in the history, marked,
// and its receipt says VOID. Stays open with the server's refusal.
Dialog {
    id: dialog
    objectName: "voidPaymentDialog"
    required property PaymentsPageState form
    property int row: -1
    property string what

    function openFor(index, amount, paidOn) {
        row = index
        what = amount + " paid on " + paidOn
        reasonField.text = ""
        form.clearVoidError()
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 24 : 420, 440)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    background: Rectangle { radius: 16; color: Theme.card }
    Overlay.modal: Rectangle { color: Theme.scrim }
    onOpened: reasonField.input.forceActiveFocus(Qt.OtherFocusReason)

    Connections {
        target: dialog.form
        function onVoided() { dialog.close() }
    }

    contentItem: ColumnLayout {
        spacing: 14
        Label {
            Layout.fillWidth: true
            text: "Void this payment?"
            font.pixelSize: 20
            font.bold: true
            color: Theme.textOnSurface
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            objectName: "voidPaymentWhat"
            Layout.fillWidth: true
            text: dialog.what + ". It stays in the history, marked as void; its receipt number is kept."
            color: Theme.textOnSurfaceVariant
            wrapMode: Text.Wrap
        }
        FormField {
            id: reasonField
            objectName: "voidReasonField"
            Layout.fillWidth: true
            label: "Reason"
            hint: "e.g., Cheque bounced"
            iconName: "edit_note"
            errorText: dialog.form.voidError
            onAccepted: dialog.form.voidPayment(dialog.row, reasonField.text)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppButton {
                objectName: "cancelVoidButton"
                Layout.fillWidth: true
                text: "Cancel"
                filled: false
                onClicked: dialog.close()
            }
            BusyButton {
                Layout.fillWidth: true
                buttonName: "confirmVoidButton"
                busyName: "voidBusy"
                busy: dialog.form.isVoiding
                text: "Void payment"
                busyText: "Voiding payment"
                onClicked: dialog.form.voidPayment(dialog.row, reasonField.text)
            }
        }
    }
}
