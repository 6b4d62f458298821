pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Domivo

// The lessee form that the add and update pages share. Everything that differs between them
// comes from the state (`form`): texts, the unit field's label, whether Enter moves on.
Flickable {
    id: flick
    required property LesseeFormState form
    // A header above the form card (the add page's property card).
    property alias header: headerSlot.data
    readonly property bool wide: width >= 768
    readonly property real textScale: wide ? 1.125 : 1

    contentHeight: column.height + 2 * column.y
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    component SectionTitle: Label {
        color: Theme.textOnSurface
        font.pixelSize: 16 * flick.textScale
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    // One-line fields: on the add page Enter moves to the next field.
    function next(item) {
        if (flick.form.enterMovesToNextField)
            item.forceActiveFocus()
    }

    FormFocus {
        fields: [nameField, phoneField, unitField]
        errorsSignal: flick.form.errorsChanged
    }

    ColumnLayout {
        id: column
        width: flick.wide ? Math.min(600, flick.width - 48) : flick.width - 32
        x: (flick.width - width) / 2
        y: flick.wide ? 24 : 16
        spacing: 16

        ColumnLayout {
            id: headerSlot
            Layout.fillWidth: true
            visible: children.length > 0
        }

        Pane {
            objectName: "lesseeFormCard"
            Layout.fillWidth: true
            padding: flick.wide ? 28 : 20
            background: RaisedPanel { radius: 16 }

            ColumnLayout {
                width: parent.width
                spacing: 16

                ColumnLayout {
                    spacing: 4
                    SectionTitle { text: "Lessee Information" }
                    Label {
                        objectName: "formSubheading"
                        Layout.fillWidth: true
                        text: flick.form.subheading
                        color: Theme.muted
                        wrapMode: Text.Wrap
                    }
                }

                FormField {
                    id: nameField
                    objectName: "lesseeNameField"
                    Layout.fillWidth: true
                    label: "Lessee Name *"
                    hint: "e.g., John Doe"
                    iconName: "person"
                    errorText: flick.form.nameError
                    text: flick.form.name
                    input.onTextChanged: flick.form.name = input.text
                    onAccepted: flick.next(occupationField.input)
                }
                FormField {
                    id: occupationField
                    objectName: "occupationField"
                    Layout.fillWidth: true
                    label: "Occupation"
                    hint: "e.g., Student"
                    iconName: "work"
                    text: flick.form.occupation
                    input.onTextChanged: flick.form.occupation = input.text
                    onAccepted: flick.next(phoneField.input)
                }
                FormField {
                    id: phoneField
                    objectName: "phoneField"
                    Layout.fillWidth: true
                    label: "Phone Number *"
                    hint: "e.g., +1 (555) 123-4567"
                    iconName: "phone"
                    errorText: flick.form.phoneError
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    text: flick.form.phone
                    input.onTextChanged: flick.form.phone = input.text
                    onAccepted: flick.next(emailField.input)
                }
                FormField {
                    id: emailField
                    objectName: "emailField"
                    Layout.fillWidth: true
                    label: "Email Address"
                    hint: "e.g., jane.doe@example.com"
                    iconName: "email"
                    inputMethodHints: Qt.ImhEmailCharactersOnly
                    text: flick.form.email
                    input.onTextChanged: flick.form.email = input.text
                    onAccepted: flick.next(unitField.input)
                }
                FormField {
                    id: unitField
                    objectName: "unitField"
                    Layout.fillWidth: true
                    label: flick.form.unitLabel
                    hint: flick.form.unitHint
                    iconName: "location_on"
                    errorText: flick.form.unitError
                    text: flick.form.unitInfo
                    input.Accessible.name: flick.form.unitAccessibleName
                    input.onTextChanged: flick.form.unitInfo = input.text
                    onAccepted: flick.next(rentTile)
                }

                SectionTitle { text: "Lease Dates"; Layout.topMargin: 4 }

                DateTile {
                    id: rentTile
                    objectName: "rentDueTile"
                    Layout.fillWidth: true
                    caption: "Rent Start Date *"
                    dateText: flick.form.rentDueText
                    iconName: "calendar_today"
                    onClicked: rentPicker.openOn(flick.form.rentDueDay, flick.form.firstSelectableDay,
                                                 flick.form.lastSelectableDay)
                }
                DateTile {
                    id: renewalTile
                    objectName: "renewalTile"
                    Layout.fillWidth: true
                    caption: "Lease Renewal Date *"
                    dateText: flick.form.renewalText
                    iconName: "date_range"
                    onClicked: renewalPicker.openOn(flick.form.renewalDay, flick.form.firstSelectableDay,
                                                    flick.form.lastSelectableDay)
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Icon { name: "info"; size: 18; color: Theme.primary }
                    Label {
                        Layout.fillWidth: true
                        text: "The renewal date is when the lease agreement expires"
                        color: Theme.muted
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }

                // Notes: up to three lines shown, longer text scrolls inside.
                MultiLineField {
                    id: noteField
                    objectName: "noteField"
                    Layout.fillWidth: true
                    lines: 3
                    label: "Additional Notes (Optional)"
                    hint: "Any special terms, conditions, or notes about this lessee..."
                    text: flick.form.note
                    input.onTextChanged: flick.form.note = input.text
                    previousItem: renewalTile
                    nextItem: submit.button
                }

                BusyButton {
                    id: submit
                    Layout.fillWidth: true
                    implicitHeight: flick.wide ? 56 : 50
                    buttonName: "submitLesseeButton"
                    busyName: "lesseeFormBusy"
                    busy: flick.form.isLoading
                    text: flick.form.submitText
                    iconName: "person_add"
                    busyText: "Saving lessee"
                    font.pixelSize: 15 * flick.textScale
                    onClicked: flick.form._addLessee()
                }
            }
        }
    }

    DatePicker {
        id: rentPicker
        onPicked: (day) => flick.form.chooseRentDueDay(day)
        onClosed: rentTile.forceActiveFocus()
    }
    DatePicker {
        id: renewalPicker
        onPicked: (day) => flick.form.chooseRenewalDay(day)
        onClosed: renewalTile.forceActiveFocus()
    }
}
