pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Records one payment of a lessee: amount, day, method, reference and note, with a live preview
// of where the renewal date goes. Errors keep it open with what was typed; once recorded it says
// what happened and offers the receipt.
Dialog {
    id: dialog
    objectName: "recordPaymentDialog"
    property RecordPaymentState form: null

    function show(state) {
        if (!state)
            return
        form = state
        amountField.text = state.amountText
        referenceField.text = ""
        noteField.text = ""
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 24 : 460, 480)
    height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)
    modal: true
    focus: true
    // A click outside must not throw away what was typed.
    closePolicy: Popup.CloseOnEscape
    padding: 20
    background: Rectangle { radius: 16; color: Theme.card }
    Overlay.modal: Rectangle { color: Theme.scrim }
    onOpened: amountField.input.forceActiveFocus(Qt.OtherFocusReason)
    onClosed: if (form) form.dismiss()

    contentItem: Flickable {
        id: flick
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            width: flick.width
            spacing: 14

            Label {
                objectName: "recordPaymentTitle"
                Layout.fillWidth: true
                text: "Record payment"
                font.pixelSize: 22
                font.bold: true
                color: Theme.textOnSurface
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "recordPaymentLessee"
                    Layout.fillWidth: true
                    text: dialog.form ? dialog.form.lesseeName : ""
                    color: Theme.textOnSurfaceVariant
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
                BalanceChip {
                    objectName: "recordPaymentStanding"
                    text: dialog.form ? dialog.form.standingText : ""
                    kind: dialog.form ? dialog.form.standingKind : ""
                }
            }

            // What was typed, until the payment is recorded.
            ColumnLayout {
                objectName: "recordPaymentInputs"
                visible: dialog.form !== null && !dialog.form.isRecorded
                Layout.fillWidth: true
                spacing: 14

                FormField {
                    id: amountField
                    objectName: "paymentAmountField"
                    Layout.fillWidth: true
                    label: "Amount"
                    hint: "e.g., 3,000.00"
                    iconName: "payments"
                    errorText: dialog.form ? dialog.form.amountError : ""
                    inputMethodHints: Qt.ImhFormattedNumbersOnly | Qt.ImhNoPredictiveText
                    // Every edit goes through the amount field's rules; writing the result back
                    // runs this once more, to no effect.
                    input.onTextChanged: {
                        if (!dialog.form)
                            return
                        const edit = dialog.form.amountEdited(input.text, input.cursorPosition)
                        if (edit.text !== input.text)
                            input.text = edit.text
                        if (edit.cursorPosition !== input.cursorPosition)
                            input.cursorPosition = edit.cursorPosition
                    }
                    onAccepted: dialog.form.save()
                    Text {
                        objectName: "paymentCurrencySymbol"
                        text: dialog.form ? dialog.form.currencySymbol : ""
                        color: Theme.textOnSurfaceVariant
                        font.pixelSize: 18
                        font.weight: Font.Medium
                        rightPadding: 10
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                // What the payment does, from the shared rules, on every keystroke.
                Label {
                    objectName: "paymentPreview"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: dialog.form ? dialog.form.preview : ""
                    color: Theme.textOnSurface
                    wrapMode: Text.Wrap
                    padding: 10
                    background: Rectangle { radius: 8; color: Theme.alpha(Theme.primary, 0.08) }
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                DateTile {
                    id: dateTile
                    objectName: "paymentDateTile"
                    Layout.fillWidth: true
                    caption: "Date paid"
                    dateText: dialog.form ? dialog.form.paidOnText : ""
                    onClicked: picker.openOn(dialog.form.paidOnDay, dialog.form.firstSelectableDay,
                                             dialog.form.lastSelectableDay)
                }
                Label {
                    objectName: "paymentDateError"
                    visible: text !== ""
                    Layout.fillWidth: true
                    Layout.topMargin: -10
                    leftPadding: 14
                    text: dialog.form ? dialog.form.dateError : ""
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }

                ChoiceField {
                    id: methodBox
                    objectName: "paymentMethodBox"
                    Layout.fillWidth: true
                    label: "Method"
                    iconName: "account_balance_wallet"
                    optionPrefix: "paymentMethod"
                    model: dialog.form ? dialog.form.methods : []
                    // A string list is a JavaScript array here; the linter does not know it.
                    currentIndex: dialog.form ? dialog.form.methods.indexOf(dialog.form.method) : 0 // qmllint disable type
                    onActivated: (index) => dialog.form.method = dialog.form.methods[index]
                }

                FormField {
                    id: referenceField
                    objectName: "paymentReferenceField"
                    Layout.fillWidth: true
                    label: "Reference (optional)"
                    hint: "Transfer or cheque number"
                    iconName: "tag"
                    errorText: dialog.form ? dialog.form.referenceError : ""
                    input.onTextChanged: if (dialog.form) dialog.form.reference = input.text
                    onAccepted: noteField.input.forceActiveFocus(Qt.TabFocusReason)
                }

                MultiLineField {
                    id: noteField
                    objectName: "paymentNoteField"
                    Layout.fillWidth: true
                    lines: 2
                    label: "Note (optional)"
                    iconName: "notes"
                    errorText: dialog.form ? dialog.form.noteError : ""
                    input.onTextChanged: if (dialog.form) dialog.form.note = input.text
                    previousItem: referenceField.input
                    nextItem: saveButton.button
                }
            }

            // The server's refusal or the network failure; what was typed stays.
            Label {
                objectName: "paymentFailure"
                visible: text !== ""
                Layout.fillWidth: true
                text: dialog.form ? dialog.form.failureText : ""
                color: Theme.error
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }

            Label {
                objectName: "paymentOutcome"
                visible: text !== ""
                Layout.fillWidth: true
                text: dialog.form ? dialog.form.outcomeText : ""
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
                padding: 10
                background: Rectangle { radius: 8; color: Theme.alpha(Theme.figureGreen, 0.12) }
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                visible: dialog.form !== null && !dialog.form.isRecorded
                AppButton {
                    objectName: "cancelPaymentButton"
                    Layout.fillWidth: true
                    text: "Cancel"
                    filled: false
                    enabled: dialog.form !== null && !dialog.form.isSaving
                    onClicked: dialog.close()
                }
                BusyButton {
                    id: saveButton
                    Layout.fillWidth: true
                    buttonName: "savePaymentButton"
                    busyName: "savePaymentBusy"
                    busy: dialog.form !== null && dialog.form.isSaving
                    text: "Save"
                    iconName: "check"
                    busyText: "Recording payment"
                    onClicked: dialog.form.save()
                }
            }
            Label {
                objectName: "paymentReceiptStatus"
                visible: text !== ""
                Layout.fillWidth: true
                text: dialog.form ? dialog.form.receiptStatus : ""
                color: Theme.textOnSurfaceVariant
                wrapMode: Text.WrapAnywhere
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                visible: dialog.form !== null && dialog.form.isRecorded
                AppButton {
                    objectName: "paymentReceiptButton"
                    Layout.fillWidth: true
                    text: "Save receipt as PDF"
                    iconName: "picture_as_pdf"
                    filled: false
                    onClicked: receiptDialog.openSuggested()
                }
                AppButton {
                    objectName: "paymentDoneButton"
                    Layout.fillWidth: true
                    text: "Done"
                    onClicked: dialog.close()
                }
            }
        }
    }

    SaveFileDialog {
        id: receiptDialog
        objectName: "receiptSaveDialog"
        exporter: dialog.form ? dialog.form.receiptExport : null
        overlay: dialog.parent
    }

    DatePicker {
        id: picker
        onPicked: (day) => dialog.form.choosePaidOnDay(day)
        onClosed: dateTile.forceActiveFocus()
    }
}
