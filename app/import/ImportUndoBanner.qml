import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Above a page's list after an import from it: what the import did, and the way to take it back
// (the message bar offers it too, but only for a few seconds).
Rectangle {
    id: banner
    required property ImportLauncher launcher

    objectName: "importUndoBanner"
    visible: launcher.canUndo
    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: Theme.alpha(Theme.primary, Theme.dark ? 0.16 : 0.08)
    border.width: 1
    border.color: Theme.alpha(Theme.primary, 0.45)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 10
        Icon {
            name: "file_upload"
            size: 22
            color: Theme.primary
        }
        Label {
            objectName: "importUndoText"
            text: banner.launcher.lastImportText
            color: Theme.textOnBackground
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        BusyButton {
            buttonName: "undoImportButton"
            busyName: "undoImportBusy"
            text: "Undo import"
            busyText: "Undoing import"
            busy: banner.launcher.undoing
            implicitHeight: 40
            onClicked: banner.launcher.undo()
        }
    }
}
