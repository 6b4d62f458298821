import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Domivo

// Over the whole page while an export fetches: how far it is, and a way to stop it. Modal: the
// page below takes no clicks until the export ends.
Rectangle {
    id: overlay
    required property CsvExport exporter

    anchors.fill: parent
    visible: exporter.running
    color: Theme.alpha(Theme.shadow, 0.32)
    z: 10
    // Keyboard users land on Cancel.
    onVisibleChanged: if (visible) cancelButton.forceActiveFocus()

    // Clicks, wheels and hovers stop here.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    RaisedPanel {
        objectName: "exportProgressPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 400)
        height: content.implicitHeight + 40
        radius: 16

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 20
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
                to: Math.max(1, overlay.exporter.total)
                value: overlay.exporter.done
                // The number of properties is known only once their list has arrived.
                indeterminate: overlay.exporter.total === 0
                Material.accent: Theme.action
                Layout.fillWidth: true
                Accessible.role: Accessible.ProgressBar
                Accessible.name: progressText.text
            }
            Label {
                id: progressText
                objectName: "exportProgressText"
                text: overlay.exporter.total === 0
                      ? "Loading your properties…"
                      : "Loaded " + overlay.exporter.done + " of " + overlay.exporter.total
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
                onClicked: overlay.exporter.cancel()
            }
        }
    }
}
