import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

AuthScaffold {
    id: page
    objectName: "loginPage"
    heading: "Domivo"
    subheading: "Property Management Made Easy"
    backButtonName: "loginBackButton"
    onSupportClicked: pageState._launchUrl()
    picture: Image {
        source: "../../assets/login.png"
        sourceSize.height: 400
        height: 200
        width: 200 * (implicitWidth > 0 ? implicitWidth / implicitHeight : 1)
        fillMode: Image.PreserveAspectFit
        Accessible.ignored: true
    }

    LoginPageState { id: pageState }
    FormFocus {
        fields: [emailField, passwordField]
        errorsSignal: pageState.errorsChanged
        flickable: page.flickable
    }

    // Back where the page shows its back control.
    PageShortcuts {
        active: pageState.onTop
        back: App.navigator.depth > 1
    }

    FormField {
        id: emailField
        objectName: "emailField"
        label: "Email"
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
        secret: true
        Layout.fillWidth: true
        text: pageState.password
        input.onTextChanged: pageState.password = input.text
        errorText: pageState.passwordError
        onAccepted: pageState._login()
    }
    BusyButton {
        buttonName: "loginButton"
        busyName: "loginBusy"
        busyText: "Logging in"
        Layout.fillWidth: true
        Layout.topMargin: 8
        busy: pageState.busy
        text: "Login"
        onClicked: pageState._login()
    }
    LinkButton {
        objectName: "signupLink"
        text: "Don't have an account? Sign up"
        Layout.alignment: Qt.AlignHCenter
        onClicked: pageState.openSignup()
    }
}
