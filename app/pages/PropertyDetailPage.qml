import QtQuick
import QtQuick.Controls
import Domivo

Page {
    id: page
    objectName: "propertyDetailPage"
    property string propertyName
    background: Rectangle { color: Theme.background }
    header: TopBar { title: state.propertyName; centerTitle: false }
    PropertyDetailPageState { id: state; propertyName: page.propertyName }
}
