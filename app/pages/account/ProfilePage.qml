import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Domivo

Page {
    id: page
    objectName: "profilePage"
    background: Rectangle { color: Theme.background }

    ProfilePageState { id: pageState }

    PageShortcuts {
        active: pageState.onTop
        canRefresh: true
        onRefresh: pageState._loadProperties()
        back: topBar.showBack
    }

    readonly property bool wide: width > 700

    header: TopBar {
        id: topBar
        title: "My Profile"
        ToolButton {
            objectName: "settingsButton"
            contentItem: Icon { name: "settings"; color: Theme.barText }
            ToolTip.visible: hovered
            ToolTip.text: "Settings"
            Accessible.name: "Settings"
            onClicked: pageState.openSettings()
            Accessible.onPressAction: pageState.openSettings()
        }
    }

    // One row of the details card: icon in front, bold title, optional trailing element.
    component Tile: RowLayout {
        id: tile
        property string iconName
        property string title
        default property alias trailing: trailingSlot.data
        spacing: 16
        Layout.preferredHeight: 56
        Icon {
            name: tile.iconName
            color: Theme.rowIcon
            Layout.leftMargin: 16
        }
        Label {
            text: tile.title
            font.bold: true
            font.pixelSize: 15
            color: Theme.textOnSurface
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.name: text
        }
        Item {
            id: trailingSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            Layout.rightMargin: 16
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: page.wide ? Math.min(500, page.width - 32) : page.width - 32
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 16

            Rectangle {
                objectName: "avatar"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 120
                implicitHeight: 120
                radius: 60
                color: Qt.rgba(Theme.avatar.r, Theme.avatar.g, Theme.avatar.b, 0.2)
                Icon {
                    anchors.centerIn: parent
                    name: "person"
                    size: 72
                    color: Theme.avatar
                }
            }
            Label {
                objectName: "profileName"
                text: pageState.name.toUpperCase()
                font.pixelSize: 24
                font.bold: true
                color: Theme.textOnBackground
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Pane {
                Layout.fillWidth: true
                padding: 16
                background: Rectangle { radius: 12; color: Theme.card }
                RowLayout {
                    width: parent.width
                    spacing: 16
                    Rectangle {
                        implicitWidth: 48
                        implicitHeight: 48
                        radius: 24
                        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
                        Icon {
                            anchors.centerIn: parent
                            name: "location_city"
                            color: Theme.primary
                        }
                    }
                    Label {
                        objectName: "propertyCount"
                        text: pageState.propertyCount + " Properties"
                        font.pixelSize: 18
                        font.bold: true
                        color: Theme.textOnSurface
                        Layout.fillWidth: true
                        Accessible.name: text
                    }
                }
            }
            Pane {
                Layout.fillWidth: true
                padding: 0
                background: Rectangle { radius: 12; color: Theme.card }
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Tile {
                        objectName: "nameRow"
                        iconName: "person"
                        title: pageState.name
                        Layout.fillWidth: true
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.3)
                    }
                    Tile {
                        objectName: "emailRow"
                        iconName: "mail"
                        title: pageState.email
                        Layout.fillWidth: true
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.3)
                    }
                    Tile {
                        iconName: "attach_money"
                        title: "Preferred Currency"
                        Layout.fillWidth: true
                        Rectangle {
                            objectName: "currencyChip"
                            property string text: chipText.text
                            width: chipText.implicitWidth + 24
                            height: 32
                            radius: 16
                            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: pageState.currency
                                font.pixelSize: 14
                                font.bold: true
                                color: Theme.primary
                            }
                            Accessible.role: Accessible.StaticText
                            Accessible.name: chipText.text
                        }
                    }
                }
            }
        }
    }
}
