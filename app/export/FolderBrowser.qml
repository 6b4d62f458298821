pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Domivo

// The drawn file dialogs' folder view: the folder's path with a way up, and its folders and the
// files that match, a row each. A folder opens on click; a file is picked by a click and taken by
// a double click or Enter (the dialog decides what taking means: save over it, open it).
ColumnLayout {
    id: browser
    property url folder
    property var nameFilters: ["*"]
    // What the list says when it shows nothing.
    property string emptyText: "This folder is empty"

    signal folderOpened(url folder)
    signal filePicked(string name)
    signal fileTaken(string name)

    function localPath(url) {
        const text = decodeURIComponent(String(url))
        return text.startsWith("file://") ? text.substring(7) : text
    }

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        IconButton {
            objectName: "folderUpButton"
            iconName: "arrow_upward"
            text: "Parent folder"
            enabled: String(folders.parentFolder) !== ""
            onClicked: browser.folderOpened(folders.parentFolder)
        }
        Label {
            objectName: "folderPathText"
            Layout.fillWidth: true
            text: browser.localPath(browser.folder)
            color: Theme.textOnSurfaceVariant
            elide: Text.ElideMiddle
            Accessible.name: "Folder " + text
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 96
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Theme.restingOutline

        ListView {
            id: list
            objectName: "folderList"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "Files in " + browser.localPath(browser.folder)
            model: FolderListModel {
                id: folders
                folder: browser.folder
                showDirsFirst: true
                showDotAndDotDot: false
                nameFilters: browser.nameFilters
                sortCaseSensitive: false
            }
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                width: ListView.view.width
                height: 44
                highlighted: ListView.isCurrentItem && list.activeFocus
                text: fileName
                Accessible.name: (fileIsDir ? "Folder " : "File ") + fileName
                contentItem: RowLayout {
                    spacing: 12
                    Icon {
                        name: row.fileIsDir ? "folder" : "description"
                        size: 20
                        color: row.fileIsDir ? Theme.primary : Theme.textOnSurfaceVariant
                    }
                    Text {
                        text: row.fileName
                        color: Theme.textOnSurface
                        font.pixelSize: 15
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                }
                function choose() {
                    if (fileIsDir)
                        browser.folderOpened(fileUrl)
                    else
                        browser.filePicked(fileName)
                }
                // Enter on a row: into a folder, or take that file.
                function activate() {
                    choose()
                    if (!fileIsDir)
                        browser.fileTaken(fileName)
                }
                onClicked: { list.currentIndex = index; choose() }
                onDoubleClicked: if (!fileIsDir) browser.fileTaken(fileName)
            }
            // The current row is one of the delegates above, which the linter sees as an Item.
            Keys.onReturnPressed: if (currentItem) currentItem.activate() // qmllint disable type
            Keys.onEnterPressed: if (currentItem) currentItem.activate() // qmllint disable type
            Label {
                anchors.centerIn: parent
                visible: list.count === 0
                text: browser.emptyText
                color: Theme.muted
            }
        }
    }
}
