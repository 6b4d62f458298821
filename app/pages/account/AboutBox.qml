pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// The application's about box: name, version, legal notice, the licences of what the program
// ships or links, and a close button.
Dialog {
    id: box
    objectName: "aboutBox"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 560, 560)
    height: Math.min(parent ? parent.height - 48 : 640, licensesShown ? 640 : implicitHeight)
    padding: 24
    property bool licensesShown: false
    property int shownLicense: -1
    onClosed: { licensesShown = false; shownLicense = -1 }

    AboutBoxInfo { id: info }

    background: Rectangle { radius: 16; color: Theme.card }
    Overlay.modal: Rectangle { color: Theme.scrim }

    contentItem: StackLayout {
        currentIndex: box.shownLicense >= 0 ? 2 : box.licensesShown ? 1 : 0

        // The program.
        ColumnLayout {
            spacing: 8
            // The program's icon, as the desktop shows it; the 128 px render stays sharp on a
            // display scaled up to 160 %.
            Image {
                objectName: "aboutIcon"
                source: "../../icon/com.domivo.Domivo-128.png"
                Layout.preferredWidth: 80
                Layout.preferredHeight: 80
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                Layout.alignment: Qt.AlignHCenter
                Accessible.ignored: true
            }
            Label {
                objectName: "aboutName"
                text: "Domivo"
                font.pixelSize: 24
                font.bold: true
                color: Theme.textOnSurface
                Layout.topMargin: 12
                Layout.alignment: Qt.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "aboutVersion"
                text: "Version " + info.version
                color: Theme.muted
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "aboutLegal"
                text: info.legalNotice
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Layout.topMargin: 8
            }
            RowLayout {
                Layout.topMargin: 16
                Layout.alignment: Qt.AlignRight
                LinkButton {
                    objectName: "viewLicensesButton"
                    text: "View licenses"
                    onClicked: box.licensesShown = true
                }
                LinkButton {
                    objectName: "closeAboutButton"
                    text: "Close"
                    onClicked: box.close()
                }
            }
        }

        // What the program ships or links, each with its licence.
        ColumnLayout {
            spacing: 8
            Label {
                text: "Licenses"
                font.pixelSize: 20
                font.bold: true
                color: Theme.textOnSurface
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ListView {
                objectName: "licenseList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: info.components
                delegate: SettingsEntry {
                    required property int index
                    required property var modelData
                    objectName: "license" + index
                    width: ListView.view.width
                    text: modelData.name
                    subtitle: modelData.license
                    iconName: "description"
                    showArrow: true
                    onClicked: box.shownLicense = index
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                LinkButton { text: "Back"; onClicked: box.licensesShown = false }
                LinkButton { text: "Close"; onClicked: box.close() }
            }
        }

        // One licence's full text.
        ColumnLayout {
            spacing: 8
            Label {
                text: box.shownLicense >= 0 ? info.components[box.shownLicense].name : ""
                font.pixelSize: 18
                font.bold: true
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                TextArea {
                    objectName: "licenseText"
                    readOnly: true
                    wrapMode: TextEdit.Wrap
                    text: box.shownLicense >= 0 ? info.licenseText(box.shownLicense) : ""
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: Theme.textOnSurface
                    background: null
                    Accessible.name: "License text"
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                LinkButton { text: "Back"; onClicked: box.shownLicense = -1 }
                LinkButton { text: "Close"; onClicked: box.close() }
            }
        }
    }
}
