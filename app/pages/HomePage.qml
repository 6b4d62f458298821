import QtQuick
import QtQuick.Controls
import Domivo

Page {
    objectName: "homePage"
    background: Rectangle { color: Theme.background }
    header: TopBar { title: "My Properties"; showBack: false }
}
