import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Where a receipt's PDF goes: the suggested file in the documents folder, which the landlord may
// change. The screen writes it and closes the dialog when it was saved.
Dialog {
    id: dialog
    objectName: "receiptSaveDialog"
    property int row: -1
    signal saveRequested(int row, string path)

    function openFor(index, suggested) {
        row = index
        pathField.text = suggested
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 24 : 480, 520)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    background: Rectangle { radius: 16; color: Theme.card }
    Overlay.modal: Rectangle { color: Theme.scrim }
    onOpened: pathField.input.forceActiveFocus(Qt.OtherFocusReason)

    contentItem: ColumnLayout {
        spacing: 14
        Label {
            Layout.fillWidth: true
            text: "Save receipt as PDF"
            font.pixelSize: 20
            font.bold: true
            color: Theme.textOnSurface
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        FormField {
            id: pathField
            objectName: "receiptPathField"
            Layout.fillWidth: true
            label: "File"
            iconName: "picture_as_pdf"
            onAccepted: dialog.saveRequested(dialog.row, pathField.text)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppButton {
                objectName: "cancelReceiptButton"
                Layout.fillWidth: true
                text: "Cancel"
                filled: false
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "saveReceiptFileButton"
                Layout.fillWidth: true
                text: "Save"
                iconName: "save"
                onClicked: dialog.saveRequested(dialog.row, pathField.text)
            }
        }
    }
}
