pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Domivo

// "Import from CSV…": the file to read. As the exports' save dialog does, the desktop's own
// dialog where there is one (Qt's platform dialog, else the desktop portal), and elsewhere this
// drawn one: the folder's CSV files and a file name, which may also be a whole path.
Dialog {
    id: dialog
    // The window's overlay, where the drawn dialog lives.
    required property Item overlay
    // Where the dialog opens (the exports' folder).
    required property url startFolder
    property url currentFolder: startFolder
    property var nativeAvailable: undefined
    property string nameError

    signal chosen(url file)

    function openFresh() {
        taken = ""
        nameField.text = ""
        nameError = ""
        if (nativeAvailable !== false) {
            platformDialog.folder = currentFolder
            platformDialog.open()
            nativeAvailable = platformDialog.visible
            if (nativeAvailable)
                return
        }
        if (portal.openFile(title, currentFolder))
            return
        open()
    }
    function take() {
        const name = nameField.text.trim()
        if (name === "") {
            nameError = "Choose a file"
            nameField.input.forceActiveFocus()
            return
        }
        const file = name.startsWith("/")
                   ? "file://" + name.split("/").map(encodeURIComponent).join("/")
                   : String(currentFolder).replace(/\/$/, "") + "/" + encodeURIComponent(name)
        // Handed on once the dialog has gone: the preview opens over the page, and a dialog
        // still closing over it would take its first click.
        taken = file
        close()
    }
    property url taken
    onClosed: {
        const file = taken
        taken = ""
        if (String(file) !== "")
            chosen(file)
    }

    Platform.FileDialog {
        id: platformDialog
        title: dialog.title
        fileMode: Platform.FileDialog.OpenFile
        acceptLabel: "Open"
        nameFilters: ["CSV files (*.csv *.CSV *.txt)", "All files (*)"]
        onAccepted: dialog.chosen(platformDialog.file)
    }

    FileChooserPortal {
        id: portal
        onChosen: (file) => dialog.chosen(file)
        onFailed: dialog.open()
    }

    title: "Import from CSV"
    parent: overlay
    anchors.centerIn: parent
    width: parent ? (parent.width >= 608 ? Math.min(640, parent.width - 48) : parent.width) : 560
    height: parent ? Math.min(parent.height >= 640 ? parent.height - 48 : parent.height, 620) : 560
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: width < 560 ? 16 : 24
    background: RaisedPanel { radius: dialog.width < 560 ? 0 : 16 }
    Overlay.modal: Rectangle { color: Theme.scrim }
    header: null
    onOpened: nameField.input.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 12
        Keys.onReturnPressed: dialog.take()
        Keys.onEnterPressed: dialog.take()

        Label {
            text: dialog.title
            font.pixelSize: 20
            font.bold: true
            color: Theme.textOnSurface
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        FolderBrowser {
            Layout.fillWidth: true
            Layout.fillHeight: true
            folder: dialog.currentFolder
            nameFilters: typeBox.currentIndex === 0 ? ["*.csv", "*.CSV", "*.txt"] : ["*"]
            emptyText: typeBox.currentIndex === 0 ? "No CSV files in this folder"
                                                  : "This folder is empty"
            onFolderOpened: (folder) => dialog.currentFolder = folder
            onFilePicked: (name) => { nameField.text = name; dialog.nameError = "" }
            onFileTaken: dialog.take()
        }

        FormField {
            id: nameField
            objectName: "openFileNameField"
            Layout.fillWidth: true
            label: "File name"
            iconName: "description"
            errorText: dialog.nameError
            input.onTextChanged: dialog.nameError = ""
            onAccepted: dialog.take()
        }
        ChoiceField {
            id: typeBox
            objectName: "openFileTypeBox"
            Layout.fillWidth: true
            label: "File type"
            iconName: "filter_list"
            optionPrefix: "openFileTypeOption"
            model: ["CSV files (*.csv, *.txt)", "All files (*)"]
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "openFileCancelButton"
                text: "Cancel"
                filled: false
                onClicked: dialog.reject()
            }
            AppButton {
                objectName: "openFileButton"
                text: "Open"
                onClicked: dialog.take()
            }
        }
    }
}
