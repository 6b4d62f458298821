import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

AuthScaffold {
    id: page
    objectName: "accountCreatedScreen"
    heading: "Account Created!"
    subheading: "Your account has been created successfully.\nUpdate your Property listing currency preference."
    subheadingName: "accountCreatedText"
    picture: Rectangle {
        implicitWidth: 120
        implicitHeight: 120
        radius: 60
        color: Theme.alpha(Theme.primary, 0.15)
        Icon {
            anchors.centerIn: parent
            name: "check"
            size: 72
            color: Theme.primary
        }
    }

    AccountCreatedScreenState { id: pageState }

    AppButton {
        objectName: "continueButton"
        text: "Continue"
        Layout.fillWidth: true
        onClicked: pageState.openUpdateAccount()
    }
    LinkButton {
        objectName: "laterButton"
        text: "I'll do it later"
        Layout.alignment: Qt.AlignHCenter
        onClicked: pageState.openHome()
    }
}
