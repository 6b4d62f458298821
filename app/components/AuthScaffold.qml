import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// The frame of the account screens (login, sign-up, account created, update account): the page
// background, one centred card that scrolls when the window is short, an optional row with the
// way back and the support link, a picture, the heading and the line under it. The screen's own
// fields and buttons are its children.
Page {
    id: scaffold
    property string heading
    property string subheading
    // The subheading's object name, for the screens whose tests read it.
    property string subheadingName
    // A picture above the heading (an image or an icon).
    property Component picture
    // The back and support row: shown when the screen names its back button. The back button
    // itself shows only when a screen is below this one.
    property string backButtonName
    signal supportClicked()
    default property alias content: fields.data
    readonly property alias flickable: flick
    readonly property bool wide: width > 700

    background: Rectangle { color: Theme.background }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: Math.max(height, card.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Pane {
            id: card
            objectName: "authCard"
            width: scaffold.wide ? Math.min(500, scaffold.width - 32) : scaffold.width - 24
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            padding: scaffold.wide ? 32 : 20
            background: RaisedPanel { radius: 16 }

            ColumnLayout {
                width: parent.width
                spacing: 12

                RowLayout {
                    visible: scaffold.backButtonName !== ""
                    Layout.fillWidth: true
                    // No top bar on these screens: the way back to the screen below sits here.
                    ToolButton {
                        objectName: scaffold.backButtonName
                        visible: App.navigator.depth > 1
                        contentItem: Icon { name: "arrow_back"; color: Theme.textOnSurface }
                        Accessible.name: "Back"
                        onClicked: App.navigator.pop()
                        Accessible.onPressAction: App.navigator.pop()
                    }
                    Item { Layout.fillWidth: true }
                    LinkButton {
                        objectName: "supportLink"
                        text: "Need Support?"
                        onClicked: scaffold.supportClicked()
                    }
                }
                Loader {
                    active: scaffold.picture !== null
                    visible: active
                    sourceComponent: scaffold.picture
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    objectName: "authHeading"
                    text: scaffold.heading
                    font.pixelSize: 26
                    font.bold: true
                    color: Theme.textOnSurface
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Label {
                    objectName: scaffold.subheadingName
                    visible: text !== ""
                    text: scaffold.subheading
                    color: Theme.muted
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                }
                ColumnLayout {
                    id: fields
                    Layout.fillWidth: true
                    spacing: 12
                }
            }
        }
    }
}
