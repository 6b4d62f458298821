import QtQuick
import QtQuick.Controls
import Domivo

// The window's message bar: success green with a check mark, failure red with an error mark.
Rectangle {
    id: view
    readonly property var bar: App.messageBar
    readonly property bool success: bar.kind === MessageBar.Success
    readonly property bool failure: bar.kind === MessageBar.Failure

    objectName: "messageBar"
    visible: opacity > 0
    opacity: bar.visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    radius: 8
    color: success ? "#2E7D32" : failure ? "#D32F2F" : (Theme.dark ? "#E1E2E8" : "#323232")
    implicitHeight: Math.max(48, row.implicitHeight + 24)
    width: Math.min(parent.width - 24, 640)
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 16
    z: 1000

    Row {
        id: row
        spacing: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        Icon {
            visible: view.success || view.failure
            name: view.success ? "check_circle" : "error"
            color: "white"
            size: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "messageText"
            text: view.bar.text
            color: view.success || view.failure ? "white" : (Theme.dark ? "#111418" : "white")
            font.pixelSize: 14
            wrapMode: Text.Wrap
            width: row.width - (view.success || view.failure ? 32 : 0)
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
    MouseArea { anchors.fill: parent; onClicked: view.bar.hide() }
}
