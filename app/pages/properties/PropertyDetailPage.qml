import QtQuick
import QtQuick.Controls
import Domivo

Page {
    id: page
    objectName: "propertyDetailPage"
    // The screen's argument, a Property record, handed on to the state as it is.
    required property var property
    background: Rectangle { color: Theme.background }
    header: TopBar { title: pageState.propertyName; centerTitle: false }
    PropertyDetailPageState { id: pageState; property: page.property }
}
