import QtQuick
import QtQuick.Controls
import Domivo

Page {
    objectName: "signupPage"
    background: Rectangle { color: Theme.background }
    header: TopBar { title: "Create Your Account" }
    Label {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.muted
        text: "Creating an account from the program is not available in this version yet."
    }
}
