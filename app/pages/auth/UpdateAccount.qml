import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

AuthScaffold {
    id: page
    objectName: "updateAccountPage"
    heading: "Update Your Account"
    subheading: "Change username, set preferred currency and much more"
    // The back control shows only when a screen is below this one.
    header: TopBar { id: topBar; title: "Update Account" }

    UpdateAccountState { id: pageState }
    FormFocus {
        fields: [nameField]
        errorsSignal: pageState.nameErrorChanged
        flickable: page.flickable
    }

    PageShortcuts {
        active: pageState.onTop
        back: topBar.showBack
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
    ChoiceField {
        id: currencyBox
        objectName: "currencyBox"
        Layout.fillWidth: true
        label: "Property Listing currency"
        iconName: "attach_money"
        optionPrefix: "currencyOption"
        model: pageState.currencyChoices
        // -1 (no selection) for a stored currency that is none of the choices.
        currentIndex: pageState.currencyIndex
        onActivated: (index) => pageState.currencyIndex = index
    }
    BusyButton {
        buttonName: "updateAccountButton"
        busyName: "updateBusy"
        busyText: "Updating account"
        Layout.fillWidth: true
        Layout.topMargin: 8
        busy: pageState.busy
        text: "Update Account"
        onClicked: pageState._signup()
    }
}
