import QtQuick
import QtQuick.Controls
import Domivo

Page {
    objectName: "addPropertyPage"
    background: Rectangle { color: Theme.background }
    header: TopBar { title: "Add New Property" }
    AddPropertyPageState { id: state }
}
