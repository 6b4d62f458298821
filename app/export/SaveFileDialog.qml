pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Domivo

// The save dialog of an export (a CSV file, a receipt). The desktop's own file dialog where there
// is one: Qt's platform dialog when a platform theme provides it (GTK, KDE, the portal's theme),
// else the desktop portal's file chooser on the session bus; both ask before replacing a file
// themselves. Elsewhere this drawn one: the folder's files of the export's type, the file name
// (Enter saves), the file type, and a question before an existing file is replaced. It suggests
// the export's name in the documents folder and hands the choice to the export.
Dialog {
    id: dialog
    required property FileExport exporter
    // The window's overlay, where the drawn dialog lives.
    required property Item overlay
    // The folder listed, and the file that Save writes (before the export adds its suffix).
    property url currentFolder
    readonly property url selectedFile: String(currentFolder).replace(/\/$/, "") + "/"
                                        + encodeURIComponent(nameField.text.trim())
    // Whether the platform has a file dialog of its own: unknown until the first export asks.
    property var nativeAvailable: undefined
    property string nameError

    // The name is worked out when the dialog opens, so it carries that day's date.
    function openSuggested() {
        currentFolder = exporter.folder
        nameField.text = exporter.suggestedName()
        nameError = ""
        if (nativeAvailable !== false) {
            platformDialog.folder = currentFolder
            platformDialog.currentFile = selectedFile
            platformDialog.open()
            // Qt's platform dialog stays hidden where the platform has none.
            nativeAvailable = platformDialog.visible
            if (nativeAvailable)
                return
        }
        // The portal answers later; if it cannot show its dialog, ours opens then.
        if (portal.saveFile(title, currentFolder, nameField.text))
            return
        open()
    }
    function openFolder(folder) {
        currentFolder = folder
    }
    function save() {
        const name = nameField.text.trim()
        if (name === "" || name === "." || name === "..") {
            nameError = "Enter a file name"
        } else if (name.indexOf("/") >= 0) {
            nameError = "A file name cannot contain \u201C/\u201D"
        } else {
            const target = exporter.targetFile(selectedFile)
            if (String(target) === "") {
                nameError = "Choose a file on this computer"
            } else if (exporter.targetExists(target)) {
                replace.target = target
                replace.open()
            } else {
                finish(target)
            }
            return
        }
        nameField.input.forceActiveFocus()
    }
    function finish(target) {
        close()
        exporter.exportTo(target)
    }
    function localPath(url) {
        const text = decodeURIComponent(String(url))
        return text.startsWith("file://") ? text.substring(7) : text
    }

    Platform.FileDialog {
        id: platformDialog
        title: dialog.title
        fileMode: Platform.FileDialog.SaveFile
        acceptLabel: "Save"
        nameFilters: [dialog.typeFilter, "All files (*)"]
        defaultSuffix: dialog.suffix
        onAccepted: dialog.exporter.exportTo(platformDialog.file)
    }

    FileChooserPortal {
        id: portal
        onChosen: (file) => dialog.exporter.exportTo(file)
        onFailed: dialog.open()
    }

    // "CSV files (*.csv)"
    readonly property string suffix: exporter ? exporter.suffix : ""
    readonly property string typeFilter: exporter ? exporter.fileType + " (*." + suffix + ")" : ""
    title: exporter ? exporter.title : ""
    parent: overlay
    anchors.centerIn: parent
    // At least 560 px, or the whole window where it is narrower.
    width: parent ? (parent.width >= 608 ? Math.min(640, parent.width - 48) : parent.width) : 560
    height: parent ? Math.min(parent.height >= 640 ? parent.height - 48 : parent.height, 620) : 560
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: width < 560 ? 16 : 24
    background: RaisedPanel { radius: dialog.width < 560 ? 0 : 16 }
    Overlay.modal: Rectangle { color: Theme.scrim }
    header: null
    onOpened: {
        nameField.input.forceActiveFocus()
        const dot = nameField.text.lastIndexOf(".")
        nameField.input.select(0, dot > 0 ? dot : nameField.text.length)
    }

    contentItem: ColumnLayout {
        spacing: 12
        Keys.onReturnPressed: dialog.save()
        Keys.onEnterPressed: dialog.save()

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
            nameFilters: typeBox.currentIndex === 0
                         ? ["*." + dialog.suffix, "*." + dialog.suffix.toUpperCase()]
                         : ["*"]
            emptyText: typeBox.currentIndex === 0
                       ? "No " + dialog.suffix.toUpperCase() + " files in this folder"
                       : "This folder is empty"
            onFolderOpened: (folder) => dialog.openFolder(folder)
            onFilePicked: (name) => { nameField.text = name; dialog.nameError = "" }
            onFileTaken: dialog.save()
        }

        FormField {
            id: nameField
            objectName: "saveFileNameField"
            Layout.fillWidth: true
            label: "File name"
            iconName: "description"
            errorText: dialog.nameError
            input.onTextChanged: dialog.nameError = ""
            onAccepted: dialog.save()
        }
        ChoiceField {
            id: typeBox
            objectName: "saveFileTypeBox"
            Layout.fillWidth: true
            label: "File type"
            iconName: "filter_list"
            optionPrefix: "saveFileTypeOption"
            model: [dialog.typeFilter, "All files (*)"]
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "saveFileCancelButton"
                text: "Cancel"
                filled: false
                onClicked: dialog.reject()
            }
            AppButton {
                objectName: "saveFileButton"
                text: "Save"
                onClicked: dialog.save()
            }
        }
    }

    // Replacing a file asks first; Cancel has the focus, so a second Enter does not overwrite.
    Dialog {
        id: replace
        objectName: "replaceFileDialog"
        property url target
        readonly property string fileName: {
            const path = dialog.localPath(target)
            return path.substring(path.lastIndexOf("/") + 1)
        }
        parent: dialog.overlay
        anchors.centerIn: parent
        width: parent ? Math.min(parent.width - 32, 440) : 440
        modal: true
        closePolicy: Popup.CloseOnEscape
        padding: 24
        background: RaisedPanel { radius: 16 }
        Overlay.modal: Rectangle { color: Theme.scrim }
        onOpened: keepButton.forceActiveFocus()

        contentItem: ColumnLayout {
            spacing: 12
            Label {
                objectName: "replaceFileTitle"
                text: "Replace \u201C" + replace.fileName + "\u201D?"
                font.pixelSize: 18
                font.bold: true
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                text: "A file with this name already exists in this folder. Replacing it "
                      + "overwrites what it holds."
                color: Theme.textOnSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                Item { Layout.fillWidth: true }
                AppButton {
                    id: keepButton
                    objectName: "replaceCancelButton"
                    text: "Cancel"
                    filled: false
                    onClicked: replace.close()
                }
                AppButton {
                    objectName: "replaceButton"
                    text: "Replace"
                    fillColor: Theme.destructive
                    textColor: Theme.textOnDestructive
                    onClicked: {
                        replace.close()
                        dialog.finish(replace.target)
                    }
                }
            }
        }
    }
}
