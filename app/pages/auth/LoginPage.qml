import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

Page {
    id: page
    objectName: "loginPage"
    background: Rectangle { color: Theme.background }

    LoginPageState { id: pageState }
    FormFocus {
        fields: [emailField, passwordField]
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
            background: RaisedPanel { radius: 16 }

            ColumnLayout {
                width: parent.width
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    // No top bar on this page: the way back to the screen below sits here.
                    ToolButton {
                        objectName: "loginBackButton"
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
                Image {
                    source: "../../assets/login.png"
                    sourceSize.height: 400
                    Layout.preferredHeight: 200
                    Layout.preferredWidth: 200 * (implicitWidth > 0 ? implicitWidth / implicitHeight : 1)
                    fillMode: Image.PreserveAspectFit
                    Layout.alignment: Qt.AlignHCenter
                    Accessible.ignored: true
                }
                Label {
                    text: "Domivo"
                    font.pixelSize: 32
                    font.bold: true
                    color: Theme.textOnSurface
                    Layout.alignment: Qt.AlignHCenter
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Label {
                    text: "Property Management Made Easy"
                    color: Theme.muted
                    font.pixelSize: 15
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 12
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
        }
    }
}
