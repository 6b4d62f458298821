import QtQuick
import QtQuick.Controls
import Domivo

Page {
    objectName: "profilePage"
    background: Rectangle { color: Theme.background }
    header: TopBar { title: "My Profile" }
    Label {
        anchors.centerIn: parent
        text: App.auth.currentEmail
        color: Theme.textOnBackground
        font.pixelSize: 16
    }
}
