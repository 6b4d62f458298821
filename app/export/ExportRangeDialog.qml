import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Which days a payments export holds: a span (all, this or last month or year) or two chosen
// days. Continue sets the export's range and hands over to the save dialog.
Dialog {
    id: dialog
    objectName: "exportRangeDialog"
    required property CsvExport exporter
    // The span's days as "yyyy-MM-dd" texts; empty for an open end.
    property string fromDay
    property string toDay
    property string rangeError
    // Which tile the picker is choosing for.
    property bool pickingFrom: true
    readonly property int chosenIndex: exporter.rangePresets.length - 1
    signal confirmed()

    function openFresh() {
        presetBox.currentIndex = 0
        usePreset(0)
        open()
    }
    function usePreset(index) {
        rangeError = ""
        if (index >= chosenIndex)
            return
        const days = exporter.presetDays(index)
        fromDay = days[0]
        toDay = days[1]
    }
    function pick(from) {
        pickingFrom = from
        const shown = from ? fromDay : toDay
        picker.openOn(shown !== "" ? shown : exporter.presetDays(1)[0], "2000-01-01", "2100-12-31")
    }
    function confirm() {
        if (!exporter.setRange(fromDay, toDay)) {
            rangeError = "The first day comes after the last"
            return
        }
        close()
        confirmed()
    }

    title: "Export payments"
    header: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 24 : 440, 460)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    background: Rectangle { radius: 16; color: Theme.card }
    Overlay.modal: Rectangle { color: Theme.scrim }
    onOpened: presetBox.forceActiveFocus(Qt.OtherFocusReason)

    contentItem: ColumnLayout {
        spacing: 14
        Label {
            Layout.fillWidth: true
            text: dialog.title
            font.pixelSize: 20
            font.bold: true
            color: Theme.textOnSurface
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        ChoiceField {
            id: presetBox
            objectName: "exportRangePresetBox"
            Layout.fillWidth: true
            label: "Payments made"
            iconName: "date_range"
            optionPrefix: "exportRangeOption"
            model: dialog.exporter.rangePresets
            onActivated: (index) => dialog.usePreset(index)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            DateTile {
                objectName: "exportFromTile"
                Layout.fillWidth: true
                caption: "From"
                dateText: dialog.exporter.dayText(dialog.fromDay, "The first payment")
                onClicked: dialog.pick(true)
            }
            DateTile {
                objectName: "exportToTile"
                Layout.fillWidth: true
                caption: "To"
                dateText: dialog.exporter.dayText(dialog.toDay, "The last payment")
                onClicked: dialog.pick(false)
            }
        }
        Label {
            objectName: "exportRangeError"
            Layout.fillWidth: true
            visible: dialog.rangeError !== ""
            text: dialog.rangeError
            color: Theme.error
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppButton {
                objectName: "cancelExportRangeButton"
                Layout.fillWidth: true
                text: "Cancel"
                filled: false
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "continueExportButton"
                Layout.fillWidth: true
                text: "Continue"
                onClicked: dialog.confirm()
            }
        }
    }

    DatePicker {
        id: picker
        onPicked: (day) => {
            if (dialog.pickingFrom)
                dialog.fromDay = day
            else
                dialog.toDay = day
            presetBox.currentIndex = dialog.chosenIndex
            dialog.rangeError = ""
        }
    }
}
