import QtQuick
import QtQuick.Dialogs
import Domivo

// The save dialog of an export: the platform's own where there is one, Qt's drawn one
// elsewhere. It suggests a dated name in the documents folder and hands the choice to the export.
FileDialog {
    id: dialog
    required property CsvExport exporter

    title: "Export CSV"
    fileMode: FileDialog.SaveFile
    nameFilters: ["CSV files (*.csv)", "All files (*)"]
    defaultSuffix: "csv"

    // The name is worked out when the dialog opens, so it carries that day's date.
    function openSuggested() {
        currentFolder = exporter.folder
        selectedFile = exporter.folder + "/" + exporter.suggestedName()
        open()
    }

    onAccepted: exporter.exportTo(selectedFile)
}
