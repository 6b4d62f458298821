import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Domivo

Page {
    id: page
    objectName: "addPropertyPage"
    background: Rectangle { color: Theme.background }

    readonly property bool wide: width >= 768
    // The wide layout reads from further away: texts a little larger.
    readonly property real textScale: wide ? 1.125 : 1
    // Outlines at rest, as the shared text fields draw them.
    readonly property color restingOutline: Qt.rgba(Theme.outline.r, Theme.outline.g,
                                                    Theme.outline.b, 0.5)

    header: TopBar {
        title: "Add New Property"
        ToolButton {
            objectName: "guideButton"
            contentItem: Icon { name: "help_outline"; color: Theme.barText }
            Accessible.name: "Property Types Guide"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Property Types Guide"
            onClicked: guide.open()
            Accessible.onPressAction: guide.open()
        }
    }

    // Not `state`: inside delegates that name finds Item.state first.
    AddPropertyPageState { id: form }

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
            // A drawn shadow rather than a layer effect: the software renderer, used on
            // machines without a graphics card, drops shader effects.
            background: Item {
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: -3
                    radius: 17
                    color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.10)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: Theme.card
                    border.width: 1
                    border.color: Qt.rgba(0, 0, 0, Theme.dark ? 0.2 : 0.05)
                }
            }

            ColumnLayout {
                width: parent.width
                spacing: 16

                SectionTitle { text: "Property Type" }

                Flow {
                    objectName: "typeTiles"
                    Layout.fillWidth: true
                    spacing: 12
                    Repeater {
                        model: form.propertyTypes
                        PropertyTypeTile {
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
                    onAccepted: addressInput.forceActiveFocus()
                }

                // The address (a vehicle's description): two lines high, longer text wraps
                // and scrolls inside. Same outline, label and message as the other fields.
                ColumnLayout {
                    id: addressField
                    objectName: "addressField"
                    readonly property alias input: addressInput
                    readonly property alias text: addressInput.text
                    readonly property string label: form.addressLabel
                    readonly property string errorText: form.addressError
                    Layout.fillWidth: true
                    spacing: 4

                    Rectangle {
                        id: addressFrame
                        readonly property color tone: addressField.errorText !== "" ? Theme.error
                            : addressInput.activeFocus ? Theme.primary : Theme.textOnSurfaceVariant
                        Layout.fillWidth: true
                        implicitHeight: addressFlick.height + 34
                        radius: 8
                        color: "transparent"
                        border.width: addressInput.activeFocus ? 2 : 1
                        border.color: addressField.errorText !== "" ? Theme.error
                                    : addressInput.activeFocus ? Theme.primary : page.restingOutline

                        Icon {
                            id: addressIcon
                            name: form.addressIcon
                            size: 22
                            color: addressFrame.tone
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }

                        Text {
                            property bool raised: addressInput.activeFocus || addressInput.text !== ""
                            text: addressField.label
                            color: addressFrame.tone
                            font.pixelSize: raised ? 12 : 16
                            x: addressFlick.x
                            y: raised ? 6 : (parent.height - height) / 2
                            Behavior on y { NumberAnimation { duration: 120 } }
                            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
                        }

                        Flickable {
                            id: addressFlick
                            anchors.left: addressIcon.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            y: 24
                            // Whole lines only, so a scrolled text never shows a cut line.
                            height: addressInput.topPadding + addressInput.bottomPadding
                                    + 2 * addressInput.contentHeight / Math.max(1, addressInput.lineCount)
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            interactive: contentHeight > height

                            TextArea.flickable: TextArea {
                                id: addressInput
                                // The style's own paddings would make the box taller than two lines.
                                padding: 0
                                topPadding: 0
                                bottomPadding: 0
                                leftPadding: 0
                                rightPadding: 0
                                background: null
                                wrapMode: TextEdit.Wrap
                                color: Theme.textOnSurface
                                selectionColor: Theme.primary
                                selectedTextColor: Theme.textOnPrimary
                                font.pixelSize: 16 * page.textScale
                                selectByMouse: true
                                Accessible.name: addressField.label
                                Accessible.description: form.addressHint
                                // Tab leaves the field, as in the one-line fields.
                                KeyNavigation.priority: KeyNavigation.BeforeItem
                                KeyNavigation.tab: periodBox
                                KeyNavigation.backtab: nameField.input
                                onTextChanged: form.address = text

                                Text {
                                    visible: addressInput.text === "" && addressInput.activeFocus
                                    text: form.addressHint
                                    color: Theme.muted
                                    font: addressInput.font
                                    width: parent.width
                                    elide: Text.ElideRight
                                    topPadding: addressInput.topPadding
                                }
                            }
                            ScrollBar.vertical: ScrollBar {}
                        }
                    }

                    Text {
                        objectName: "errorText"
                        visible: addressField.errorText !== ""
                        text: addressField.errorText
                        color: Theme.error
                        font.pixelSize: 12
                        leftPadding: 12
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                ComboBox {
                    id: periodBox
                    objectName: "periodBox"
                    Layout.fillWidth: true
                    implicitHeight: 56
                    topInset: 0
                    bottomInset: 0
                    leftPadding: 46
                    model: form.renewalPeriods
                    currentIndex: form.renewalPeriods.indexOf(form.selectedPeriod)
                    onActivated: (index) => form.selectedPeriod = form.renewalPeriods[index]
                    font.pixelSize: 16 * page.textScale
                    Accessible.name: "Renewal Period"

                    background: Rectangle {
                        radius: 8
                        color: periodBox.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g,
                                                           Theme.primary.b, 0.04) : "transparent"
                        border.width: periodBox.activeFocus ? 2 : 1
                        border.color: periodBox.activeFocus ? Theme.primary : page.restingOutline
                        Icon {
                            name: "autorenew"
                            size: 22
                            color: periodBox.activeFocus ? Theme.primary : Theme.textOnSurfaceVariant
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: "Renewal Period"
                            color: periodBox.activeFocus ? Theme.primary : Theme.textOnSurfaceVariant
                            font.pixelSize: 12
                            x: 46
                            y: 6
                        }
                    }
                    contentItem: Text {
                        text: periodBox.displayText
                        color: Theme.textOnSurface
                        font: periodBox.font
                        verticalAlignment: Text.AlignVCenter
                        topPadding: 14
                        elide: Text.ElideRight
                    }
                    indicator: Icon {
                        name: "arrow_drop_down"
                        color: Theme.textOnSurfaceVariant
                        x: periodBox.width - width - 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    popup.background: Rectangle {
                        radius: 8
                        color: Theme.card
                        border.width: 1
                        border.color: page.restingOutline
                    }
                    delegate: MenuItem {
                        required property string modelData
                        required property int index
                        objectName: "periodOption" + modelData
                        width: ListView.view.width
                        text: modelData
                        font.pixelSize: 15 * page.textScale
                        highlighted: periodBox.highlightedIndex === index
                        Material.foreground: periodBox.currentIndex === index ? Theme.primary
                                                                               : Theme.textOnSurface
                        Accessible.name: modelData
                    }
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
                        color: Theme.dark ? "#FFD54F" : "#F9A825"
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

                Item {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: 50
                    BusyIndicator {
                        objectName: "addBusy"
                        anchors.centerIn: parent
                        running: form.isSubmitting
                        visible: running
                        Accessible.name: "Adding property"
                    }
                    AppButton {
                        objectName: "addButton"
                        anchors.fill: parent
                        visible: !form.isSubmitting
                        text: "Add Property"
                        iconName: "add_home"
                        font.pixelSize: 15 * page.textScale
                        onClicked: form._addProperty()
                    }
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
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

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
