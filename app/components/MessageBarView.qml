import QtQuick
import Domivo

// The window's message bar: success green with a check mark, failure accent red with an error
// mark. Screens keep their controls clear of it through the window's messageBarSpace.
Rectangle {
    id: view
    readonly property var bar: App.messageBar
    readonly property bool success: bar.kind === MessageBar.Success
    readonly property bool failure: bar.kind === MessageBar.Failure
    readonly property color textColor: success ? Theme.textOnSuccess
                                     : failure ? Theme.textOnFailure : Theme.textOnNotice
    // The room it takes at the bottom of the window while it shows.
    readonly property real space: bar.visible ? height + anchors.bottomMargin : 0

    objectName: "messageBar"
    visible: opacity > 0
    opacity: bar.visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    radius: 8
    color: success ? Theme.success : failure ? Theme.failure : Theme.notice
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
        anchors.right: action.visible ? action.left : parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: action.visible ? 4 : 16
        anchors.verticalCenter: parent.verticalCenter
        Icon {
            visible: view.success || view.failure
            name: view.success ? "check_circle" : "error"
            color: view.textColor
            size: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "messageText"
            text: view.bar.text
            color: view.textColor
            font.pixelSize: 14
            wrapMode: Text.Wrap
            width: row.width - (view.success || view.failure ? 32 : 0)
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
    MouseArea { anchors.fill: parent; onClicked: view.bar.hide() }

    // What the bar offers beside its text ("Copy address"), above the click that dismisses it.
    LinkButton {
        id: action
        objectName: "messageBarAction"
        visible: view.bar.actionText !== ""
        text: view.bar.actionText
        color: view.textColor
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        onClicked: view.bar.triggerAction()
    }
}
