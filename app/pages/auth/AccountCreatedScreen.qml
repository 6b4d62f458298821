import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

Page {
    id: page
    objectName: "accountCreatedScreen"
    background: Rectangle { color: Theme.background }

    AccountCreatedScreenState { id: pageState }

    readonly property bool wide: width > 700

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: page.wide ? Math.min(500, page.width - 32) : page.width - 48
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            spacing: 16

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 120
                implicitHeight: 120
                radius: 60
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
                Icon {
                    anchors.centerIn: parent
                    name: "check"
                    size: 72
                    color: Theme.primary
                }
            }
            Label {
                text: "Account Created!"
                font.pixelSize: 28
                font.bold: true
                color: Theme.textOnBackground
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "accountCreatedText"
                text: "Your account has been created successfully.\nUpdate your Property listing currency preference."
                color: Theme.muted
                font.pixelSize: 15
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Layout.bottomMargin: 16
            }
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
    }
}
