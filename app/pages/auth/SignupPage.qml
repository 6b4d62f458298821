import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

AuthScaffold {
    id: page
    objectName: "signupPage"
    heading: "Create Your Account"
    subheading: "Join Domivo to manage your properties"
    backButtonName: "signupBackButton"
    onSupportClicked: pageState._launchUrl()
    picture: Icon {
        name: "person_add"
        size: 80
        color: Theme.primary
    }

    SignupPageState { id: pageState }
    FormFocus {
        fields: [nameField, emailField, passwordField, confirmationField]
        errorsSignal: pageState.errorsChanged
        flickable: page.flickable
    }

    // Back where the page shows its back control.
    PageShortcuts {
        active: pageState.onTop
        back: App.navigator.depth > 1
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
        onAccepted: emailField.input.forceActiveFocus()
    }
    FormField {
        id: emailField
        objectName: "emailField"
        label: "Email Address"
        iconName: "mail"
        Layout.fillWidth: true
        text: pageState.email
        input.onTextChanged: pageState.email = input.text
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        errorText: pageState.emailError
        onAccepted: passwordField.input.forceActiveFocus()
    }
    FormField {
        id: passwordField
        objectName: "passwordField"
        label: "Password"
        iconName: "lock"
        secret: pageState.passwordHidden
        Layout.fillWidth: true
        text: pageState.password
        input.onTextChanged: pageState.password = input.text
        errorText: pageState.passwordError
        onAccepted: confirmationField.input.forceActiveFocus()
        EyeButton {
            objectName: "passwordEye"
            hidden: pageState.passwordHidden
            onToggle: pageState.passwordHidden = !pageState.passwordHidden
        }
    }
    FormField {
        id: confirmationField
        objectName: "confirmationField"
        label: "Confirm Password"
        iconName: "lock_outline"
        secret: pageState.confirmationHidden
        Layout.fillWidth: true
        text: pageState.confirmation
        input.onTextChanged: pageState.confirmation = input.text
        errorText: pageState.confirmationError
        onAccepted: pageState._signup()
        EyeButton {
            objectName: "confirmationEye"
            hidden: pageState.confirmationHidden
            onToggle: pageState.confirmationHidden = !pageState.confirmationHidden
        }
    }
    BusyButton {
        buttonName: "createAccountButton"
        busyName: "signupBusy"
        busyText: "Creating account"
        Layout.fillWidth: true
        Layout.topMargin: 8
        busy: pageState.busy
        text: "Create Account"
        onClicked: pageState._signup()
    }
    LinkButton {
        objectName: "loginLink"
        text: "Already have an account? Login up"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: parent.width
        onClicked: pageState.openLogin()
    }

    // Shows or hides a password field's text: an open eye while it is hidden, a crossed-out one
    // while it shows.
    component EyeButton: ToolButton {
        id: eye
        property bool hidden: true
        signal toggle()
        implicitWidth: 44
        implicitHeight: 44
        contentItem: Icon {
            name: eye.hidden ? "visibility" : "visibility_off"
            color: Theme.textOnSurfaceVariant
        }
        Accessible.name: eye.hidden ? "Show password" : "Hide password"
        onClicked: eye.toggle()
        Accessible.onPressAction: eye.toggle()
    }
}
