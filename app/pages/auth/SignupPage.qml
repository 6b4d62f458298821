import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Domivo

Page {
    id: page
    objectName: "signupPage"
    background: Rectangle { color: Theme.background }

    SignupPageState { id: pageState }
    FormFocus {
        fields: [nameField, emailField, passwordField, confirmationField]
        errorsSignal: pageState.errorsChanged
    }

    // Back where the page shows its back control.
    PageShortcuts {
        active: pageState.onTop
        back: App.navigator.depth > 1
    }

    readonly property bool wide: width > 700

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

                RowLayout {
                    Layout.fillWidth: true
                    // No top bar on this page: the way back to the screen below sits here.
                    ToolButton {
                        objectName: "signupBackButton"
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
                        onClicked: pageState._launchUrl()
                    }
                }
                Icon {
                    name: "person_add"
                    size: 80
                    color: Theme.primary
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: "Create Your Account"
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
                    text: "Join Domivo to manage your properties"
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
                Item {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: 50
                    BusyIndicator {
                        objectName: "signupBusy"
                        anchors.centerIn: parent
                        running: pageState.busy
                        visible: running
                    }
                    AppButton {
                        objectName: "createAccountButton"
                        anchors.fill: parent
                        visible: !pageState.busy
                        text: "Create Account"
                        onClicked: pageState._signup()
                    }
                }
                LinkButton {
                    objectName: "loginLink"
                    text: "Already have an account? Login up"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: parent.width
                    onClicked: pageState.openLogin()
                }
            }
        }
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
