import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Domivo

// Over the whole window while an export fetches: how far it is, and a way to stop it. Modal: the
// page and its top bar take no input until the export ends.
Popup {
    id: panel
    required property CsvExport exporter

    objectName: "exportProgressPanel"
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(400, (parent ? parent.width : 400) - 32)
    padding: 20
    background: RaisedPanel { radius: 16 }
    // The style's dark-theme scrim lightens the page; a dark one reads as "behind" in both.
    Overlay.modal: Rectangle { color: Theme.scrim }

    // Follows the export; Escape cancels it like the button.
    readonly property bool running: exporter.running
    onRunningChanged: running ? open() : close()
    // Made on demand once an export has started.
    Component.onCompleted: if (running) open()
    onClosed: if (exporter.running) exporter.cancel()
    // Keyboard users land on Cancel.
    onOpened: cancelButton.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            text: "Exporting CSV"
            color: Theme.textOnSurface
            font.pixelSize: 18
            font.weight: Font.DemiBold
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        ProgressBar {
            objectName: "exportProgressBar"
            from: 0
            to: Math.max(1, panel.exporter.total)
            value: panel.exporter.done
            // The number of properties is known only once their list has arrived.
            indeterminate: panel.exporter.total === 0
            Material.accent: Theme.action
            Layout.fillWidth: true
            Accessible.role: Accessible.ProgressBar
            Accessible.name: progressText.text
        }
        Label {
            id: progressText
            objectName: "exportProgressText"
            text: panel.exporter.total === 0
                  ? "Loading your properties…"
                  : "Loaded " + panel.exporter.done + " of " + panel.exporter.total
            color: Theme.muted
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppButton {
            id: cancelButton
            objectName: "cancelExportButton"
            text: "Cancel"
            filled: false
            implicitHeight: 44
            Layout.alignment: Qt.AlignRight
            onClicked: panel.exporter.cancel()
        }
    }
}
