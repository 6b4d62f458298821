pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Domivo

Page {
    id: page
    objectName: "updateAccountPage"
    background: Rectangle { color: Theme.background }

    UpdateAccountState { id: pageState }
    FormFocus {
        fields: [nameField]
        errorsSignal: pageState.nameErrorChanged
    }

    PageShortcuts {
        active: pageState.onTop
        back: topBar.showBack
    }

    readonly property bool wide: width > 700

    // The back control shows only when a screen is below this one.
    header: TopBar { id: topBar; title: "Update Account" }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, card.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Pane {
            id: card
            width: page.wide ? Math.min(500, page.width - 32) : page.width - 24
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            padding: 24
            Material.elevation: 2
            background: Rectangle { radius: 16; color: Theme.card }

            ColumnLayout {
                width: parent.width
                spacing: 12

                Label {
                    text: "Update Your Account"
                    font.pixelSize: 24
                    font.bold: true
                    color: Theme.textOnSurface
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Label {
                    text: "Change username, set preferred currency and much more"
                    color: Theme.muted
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                }
                FormField {
                    id: nameField
                    objectName: "nameField"
                    label: "Full Name"
                    iconName: "person"
                    Layout.fillWidth: true
                    text: pageState.name
                    input.onTextChanged: pageState.name = input.text
                    errorText: pageState.nameError
                    onAccepted: currencyBox.forceActiveFocus()
                }
                ComboBox {
                    id: currencyBox
                    objectName: "currencyBox"
                    readonly property string label: "Property Listing currency"
                    readonly property int itemSize: page.wide ? 16 : 14
                    Layout.fillWidth: true
                    implicitHeight: 60
                    model: pageState.currencyChoices
                    // -1 (no selection) for a stored currency that is none of the choices.
                    currentIndex: pageState.currencyIndex
                    onActivated: (index) => pageState.currencyIndex = index
                    font.pixelSize: itemSize
                    leftPadding: 48
                    background: Rectangle {
                        radius: 8
                        color: Qt.rgba(Theme.textOnSurface.r, Theme.textOnSurface.g,
                                       Theme.textOnSurface.b, 0.06)
                        border.width: currencyBox.visualFocus ? 2 : 0
                        border.color: Theme.primary
                        Icon {
                            name: "attach_money"
                            size: 22
                            color: currencyBox.activeFocus ? Theme.primary : Theme.textOnSurfaceVariant
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: currencyBox.label
                            color: currencyBox.activeFocus ? Theme.primary : Theme.textOnSurfaceVariant
                            font.pixelSize: 12
                            x: currencyBox.leftPadding
                            y: 8
                        }
                    }
                    contentItem: Text {
                        topPadding: 16
                        text: currencyBox.displayText
                        font: currencyBox.font
                        color: Theme.textOnSurface
                        verticalAlignment: Text.AlignVCenter
                    }
                    delegate: ItemDelegate {
                        required property int index
                        required property string modelData
                        width: currencyBox.width
                        text: modelData
                        font.pixelSize: currencyBox.itemSize
                        highlighted: currencyBox.highlightedIndex === index
                        Accessible.name: modelData
                    }
                    Accessible.name: label
                }
                Item {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: 50
                    BusyIndicator {
                        objectName: "updateBusy"
                        anchors.centerIn: parent
                        running: pageState.busy
                        visible: running
                    }
                    AppButton {
                        objectName: "updateAccountButton"
                        anchors.fill: parent
                        visible: !pageState.busy
                        text: "Update Account"
                        onClicked: pageState._signup()
                    }
                }
            }
        }
    }
}
