import QtQuick
import QtQuick.Controls
import Domivo

Page {
    id: page
    objectName: "propertyDetailPage"
    property var property: ({})
    background: Rectangle { color: Theme.background }
    header: TopBar { title: pageState.propertyName; centerTitle: false }
    PropertyDetailPageState { id: pageState; propertyName: page.property.propertyName || "" }
}
