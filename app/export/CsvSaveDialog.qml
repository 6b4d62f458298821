import QtQuick
import QtQuick.Dialogs
import Domivo

// The save dialog of an export: the platform's own where there is one, Qt's drawn one
// elsewhere. It suggests a dated name in the documents folder and hands the choice to the export.
FileDialog {
    id: dialog
    required property CsvExport exporter
    // The window's overlay, where the drawn dialog lives.
    required property Item overlay

    title: "Export CSV"
    fileMode: FileDialog.SaveFile
    acceptLabel: "Save"
    nameFilters: ["CSV files (*.csv)", "All files (*)"]
    defaultSuffix: "csv"

    // The name is worked out when the dialog opens, so it carries that day's date.
    function openSuggested() {
        currentFolder = exporter.folder
        selectedFile = exporter.folder + "/" + exporter.suggestedName()
        open()
    }

    onAccepted: exporter.exportTo(selectedFile)

    // The drawn dialog's background is a layer with a shadow effect, which the software renderer
    // (machines without a graphics card) drops together with the fill, so the file list would
    // float over the page. There the layer is switched off: the shadow goes, the fill stays.
    // (Qt 6.4's linter takes Qt.callLater for a property.)
    onVisibleChanged: if (visible && overlay.GraphicsInfo.api === GraphicsInfo.Software)
                          Qt.callLater(keepBackgrounds) // qmllint disable type
    function keepBackgrounds() {
        for (let i = 0; i < overlay.children.length; ++i) {
            const background = overlay.children[i].background
            if (background && background.layer.enabled)
                background.layer.enabled = false
        }
    }
}
