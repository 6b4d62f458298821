import QtQuick
import QtQuick.Controls
import Domivo

// A form's submit button: while `busy` the busy indicator stands in its place, so a form sends
// one request at a time. The button and the indicator carry their own object names for tests.
Item {
    id: root
    property bool busy: false
    property string text
    property string iconName
    property string buttonName
    property string busyName
    // What a screen reader says while busy, e.g. "Adding property".
    property string busyText: text
    property alias font: button.font
    readonly property alias button: button
    signal clicked()

    implicitWidth: button.implicitWidth
    implicitHeight: 50

    BusyIndicator {
        objectName: root.busyName
        anchors.centerIn: parent
        running: root.busy
        visible: running
        Accessible.name: root.busyText
    }
    AppButton {
        id: button
        objectName: root.buttonName
        anchors.fill: parent
        visible: !root.busy
        text: root.text
        iconName: root.iconName
        onClicked: root.clicked()
    }
}
