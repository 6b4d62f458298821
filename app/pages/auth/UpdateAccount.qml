import QtQuick
import QtQuick.Controls
import Domivo

Page {
    objectName: "updateAccountPage"
    background: Rectangle { color: Theme.background }
    header: TopBar { title: "Update Account" }
}
