pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

Page {
    id: page
    objectName: "addPropertyPage"
    background: Rectangle { color: Theme.background }

    readonly property bool wide: width >= 768
    // The wide layout reads from further away: texts a little larger.
    readonly property real textScale: wide ? 1.125 : 1

    header: TopBar {
        id: topBar
        title: "Add New Property"
        BarIconButton {
            objectName: "guideButton"
            iconName: "help_outline"
            text: "Property Types Guide"
            onClicked: guide.open()
        }
    }

    // Not `state`: inside delegates that name finds Item.state first.
    AddPropertyPageState { id: form }
    FormFocus {
        fields: [nameField, addressField, amountField]
        errorsSignal: form.errorsChanged
    }

    PageShortcuts {
        active: form.onTop
        back: topBar.showBack
    }

    component SectionTitle: Label {
        color: Theme.textOnSurface
        font.pixelSize: 16 * page.textScale
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: card.height + 2 * card.y
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Pane {
            id: card
            objectName: "formCard"
            width: page.wide ? Math.min(600, flick.width - 48) : flick.width - 32
            x: (flick.width - width) / 2
            y: page.wide ? 24 : 16
            padding: page.wide ? 28 : 20
            background: RaisedPanel { radius: 16 }

            ColumnLayout {
                width: parent.width
                spacing: 16

                SectionTitle { text: "Property Type" }

                Flow {
                    id: tiles
                    objectName: "typeTiles"
                    Layout.fillWidth: true
                    spacing: 12
                    // Every tile as wide as the widest needs: equal tiles that never move.
                    readonly property real tileWidth: {
                        let widest = 0
                        for (let i = 0; i < tileRepeater.count; ++i) {
                            const tile = tileRepeater.itemAt(i)
                            if (tile)
                                widest = Math.max(widest, tile.naturalWidth)
                        }
                        return widest
                    }
                    Repeater {
                        id: tileRepeater
                        model: form.propertyTypes
                        PropertyTypeTile {
                            width: tiles.tileWidth
                            required property string modelData
                            objectName: "typeTile" + modelData
                            text: modelData
                            symbol: form.typeSymbol(modelData)
                            selected: form.selectedType === modelData
                            textScale: page.textScale
                            onClicked: form.selectedType = modelData
                        }
                    }
                }

                SectionTitle {
                    text: "Property Info"
                    Layout.topMargin: 4
                }

                FormField {
                    id: nameField
                    objectName: "nameField"
                    Layout.fillWidth: true
                    label: form.nameLabel
                    hint: form.nameHint
                    iconName: form.nameIcon
                    errorText: form.nameError
                    input.font.pixelSize: 16 * page.textScale
                    input.activeFocusOnTab: true
                    input.onTextChanged: form.name = input.text
                    onAccepted: addressField.input.forceActiveFocus()
                }

                // The address (a vehicle's description): two lines high, longer text wraps and
                // scrolls inside.
                MultiLineField {
                    id: addressField
                    objectName: "addressField"
                    Layout.fillWidth: true
                    lines: 2
                    label: form.addressLabel
                    hint: form.addressHint
                    iconName: form.addressIcon
                    errorText: form.addressError
                    input.font.pixelSize: 16 * page.textScale
                    input.onTextChanged: form.address = input.text
                    previousItem: nameField.input
                    nextItem: periodBox
                }

                ChoiceField {
                    id: periodBox
                    objectName: "periodBox"
                    Layout.fillWidth: true
                    label: "Renewal Period"
                    iconName: "autorenew"
                    optionPrefix: "periodOption"
                    model: form.renewalPeriods
                    // A string list is a JavaScript array here; the linter does not know it.
                    currentIndex: form.renewalPeriods.indexOf(form.selectedPeriod) // qmllint disable type
                    onActivated: (index) => form.selectedPeriod = form.renewalPeriods[index]
                    font.pixelSize: 16 * page.textScale
                    optionPixelSize: 15 * page.textScale
                }

                FormField {
                    id: amountField
                    objectName: "amountField"
                    Layout.fillWidth: true
                    label: "Renewal Amount"
                    hint: "e.g., 1,500.00"
                    iconName: "payments"
                    errorText: form.amountError
                    inputMethodHints: Qt.ImhFormattedNumbersOnly | Qt.ImhNoPredictiveText
                    input.font.pixelSize: 16 * page.textScale
                    input.activeFocusOnTab: true
                    // Every edit, typed or pasted, goes through the allow-list and the
                    // reformatter; writing the result back runs this once more, to no effect.
                    input.onTextChanged: {
                        const edit = form.amountEdited(input.text, input.cursorPosition)
                        if (edit.text !== input.text)
                            input.text = edit.text
                        if (edit.cursorPosition !== input.cursorPosition)
                            input.cursorPosition = edit.cursorPosition
                    }

                    Text {
                        objectName: "currencySymbol"
                        text: form.currencySymbol
                        color: Theme.textOnSurfaceVariant
                        font.pixelSize: 18 * page.textScale
                        font.weight: Font.Medium
                        rightPadding: 10
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: -6
                    spacing: 8
                    Icon {
                        name: "lightbulb"
                        size: 18 * page.textScale
                        color: Theme.tipIcon
                        Layout.alignment: Qt.AlignTop
                    }
                    Label {
                        objectName: "amountTip"
                        text: "This is the amount you charge per renewal period."
                        color: Theme.muted
                        font.pixelSize: 13 * page.textScale
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Accessible.name: text
                    }
                }

                BusyButton {
                    buttonName: "addButton"
                    busyName: "addBusy"
                    busyText: "Adding property"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    busy: form.isSubmitting
                    text: "Add Property"
                    iconName: "add_home"
                    font.pixelSize: 15 * page.textScale
                    onClicked: form._addProperty()
                }
            }
        }
    }

    // One entry of the guide: a bold title over its description.
    function _buildInfoItem(title, description) {
        return infoItem.createObject(guideEntries, { title: title, description: description })
    }

    Component {
        id: infoItem
        ColumnLayout {
            property string title
            property string description
            width: guideEntries.width
            spacing: 2
            Label {
                text: parent.title
                font.bold: true
                font.pixelSize: 15 * page.textScale
                color: Theme.textOnSurface
                Layout.fillWidth: true
                Accessible.name: text
            }
            Label {
                text: parent.description
                color: Theme.muted
                font.pixelSize: 14 * page.textScale
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.name: text
            }
        }
    }

    Dialog {
        id: guide
        objectName: "guideDialog"
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        anchors.centerIn: Overlay.overlay
        width: Math.min(420 * page.textScale, page.width - 48)
        padding: 24
        background: Rectangle { radius: 20; color: Theme.card }
        // The style's dark-theme scrim lightens the page; a dark one reads as "behind" in both.
        Overlay.modal: Rectangle { color: Theme.scrim }

        contentItem: ColumnLayout {
            objectName: "guideContent"
            spacing: 16
            RowLayout {
                spacing: 10
                Layout.fillWidth: true
                Icon { name: "info"; color: Theme.primary; size: 26 }
                Label {
                    text: "Property Types Guide"
                    font.pixelSize: 19 * page.textScale
                    font.bold: true
                    color: Theme.textOnSurface
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Column {
                id: guideEntries
                objectName: "guideEntries"
                spacing: 14
                Layout.fillWidth: true
                Component.onCompleted: {
                    page._buildInfoItem("🏠 House", "Single-family homes, townhouses, villas")
                    page._buildInfoItem("🏢 Apartment", "Multi-unit buildings, condos, flats")
                    page._buildInfoItem("🚗 Vehicle", "Cars, trucks, motorcycles, equipment")
                }
            }
            AppButton {
                objectName: "gotItButton"
                text: "Got it!"
                Layout.fillWidth: true
                Layout.topMargin: 4
                onClicked: guide.close()
            }
        }
    }
}
