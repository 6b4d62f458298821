import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Over a list that is still shown after a reload failed: what failed, how old the list is, and
// Retry. It stays until a load succeeds, unlike a message bar.
Rectangle {
    id: banner
    property string text
    property bool busy: false
    // Whether trying again can help; a refusal that only a change mends offers no Retry.
    property bool canRetry: true
    signal retry()

    objectName: "failureBanner"
    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: Theme.alpha(Theme.error, Theme.dark ? 0.16 : 0.08)
    border.width: 1
    border.color: Theme.alpha(Theme.error, 0.45)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 10
        Icon {
            name: "cloud_off"
            size: 22
            color: Theme.error
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
        }
        Label {
            objectName: "failureBannerText"
            text: banner.text
            color: Theme.textOnBackground
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        LinkButton {
            objectName: "failureBannerRetry"
            text: banner.busy ? "Trying…" : "Retry"
            visible: banner.canRetry
            enabled: !banner.busy
            Layout.alignment: Qt.AlignVCenter
            onClicked: banner.retry()
        }
    }
}
