import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// In place of a list that never loaded: what failed, an optional second line (when the next
// attempt is) and the way to try again. While an attempt runs its button says so and waits.
RaisedPanel {
    id: card
    property string text
    property string detail
    property bool busy: false
    property string retryText: "Retry"
    property string retryName: "retryButton"
    signal retry()

    implicitHeight: column.implicitHeight + 40
    radius: 16

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        Icon {
            name: "cloud_off"
            size: 36
            color: Theme.muted
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "failureText"
            text: card.text
            color: Theme.textOnSurface
            font.pixelSize: 17
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Label {
            objectName: "failureDetail"
            visible: card.detail !== ""
            text: card.detail
            color: Theme.muted
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppButton {
            objectName: card.retryName
            text: card.busy ? "Trying…" : card.retryText
            iconName: card.busy ? "" : "refresh"
            enabled: !card.busy
            implicitHeight: 44
            Layout.topMargin: 8
            Layout.alignment: Qt.AlignHCenter
            onClicked: card.retry()
        }
    }
}
