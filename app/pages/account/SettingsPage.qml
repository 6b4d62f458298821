import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

Page {
    id: page
    objectName: "settingsPage"
    background: Rectangle { color: Theme.background }

    SettingsPageState { id: pageState }

    PageShortcuts {
        active: pageState.onTop
        back: topBar.showBack
        preferences: false
    }

    header: TopBar { id: topBar; title: "Settings" }

    // A section title in small, bold, grey, widely spaced capitals.
    component SectionHeader: Label {
        property string title
        text: title.toUpperCase()
        font.pixelSize: 12
        font.bold: true
        font.letterSpacing: 1.5
        color: Theme.muted
        leftPadding: 16
        topPadding: 20
        bottomPadding: 6
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: 1
        color: Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.3)
    }

    // Tab moves through a list taller than a narrow window: keep the focused control in view.
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.window ? page.Window.window.activeFocusItem : null
            let inside = item
            while (inside && inside !== flick.contentItem)
                inside = inside.parent
            if (!inside)
                return
            const top = item.mapToItem(flick.contentItem, 0, 0).y
            if (top < flick.contentY)
                flick.contentY = Math.max(0, top - 8)
            else if (top + item.height > flick.contentY + flick.height)
                flick.contentY = Math.min(flick.contentHeight - flick.height,
                                          top + item.height - flick.height + 8)
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: list.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: list
            width: Math.min(parent.width, 720)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0

            SectionHeader { title: "Account" }
            SettingsEntry {
                objectName: "profileEntry"
                text: "Profile"
                subtitle: "Update your account details"
                iconName: "person"
                showArrow: true
                Layout.fillWidth: true
                onClicked: pageState.openProfile()
            }
            SettingsEntry {
                objectName: "changePasswordEntry"
                text: "Change Password"
                subtitle: "You can't change password at this time"
                iconName: "lock"
                showArrow: true
                enabled: false
                Layout.fillWidth: true
            }
            Divider {}

            SectionHeader { title: "Preferences" }
            SettingsSwitch {
                objectName: "darkModeEntry"
                text: "Dark Mode"
                iconName: pageState.darkMode ? "dark_mode" : "light_mode"
                on: pageState.darkMode
                Layout.fillWidth: true
                onSwitched: (value) => pageState.darkMode = value
            }
            SettingsSwitch {
                objectName: "alertsEntry"
                text: "Notifications"
                iconName: "notifications"
                on: pageState.alertsEnabled
                Layout.fillWidth: true
                onSwitched: (value) => pageState.alertsEnabled = value
            }
            SettingsSwitch {
                objectName: "adsEntry"
                text: "Show Ads"
                iconName: "ads_click"
                on: pageState.showAds
                Layout.fillWidth: true
                onSwitched: (value) => pageState.showAds = value
            }
            Divider {}

            SectionHeader { title: "Connect" }
            SettingsEntry {
                objectName: "communityEntry"
                text: "Community"
                subtitle: "Join our Whatsapp Community"
                iconName: "chat"
                Layout.fillWidth: true
                onClicked: pageState.openCommunity()
            }
            SettingsEntry {
                objectName: "supportEntry"
                text: "Support"
                subtitle: "Having any issues? talk to us"
                iconName: "support_agent"
                Layout.fillWidth: true
                onClicked: pageState.openSupport()
            }
            Divider {}

            SectionHeader { title: "About" }
            SettingsEntry {
                objectName: "appInfoEntry"
                text: "App Info"
                subtitle: "Version 1.0.0"
                iconName: "info"
                Layout.fillWidth: true
                onClicked: aboutBox.open()
            }
            SettingsEntry {
                objectName: "privacyEntry"
                text: "Privacy Policy"
                iconName: "privacy_tip"
                Layout.fillWidth: true
            }
            SettingsEntry {
                objectName: "termsEntry"
                text: "Terms of Service"
                iconName: "description"
                Layout.fillWidth: true
            }

            AppButton {
                id: logoutButton
                objectName: "logoutButton"
                text: "Logout"
                iconName: "logout"
                fillColor: Theme.destructive
                textColor: Theme.textOnDestructive
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 32
                Layout.preferredWidth: 200
                // A short press only says how; a long press (the mouse, or Space held on the
                // focused button) logs out.
                onClicked: pageState.logoutPressed()
                onPressAndHold: pageState.logoutLongPressed()
                Accessible.description: "Long press to log out"
                Timer {
                    id: keyHold
                    // Qt 6.4 describes styleHints to the linter as a plain object.
                    interval: Qt.styleHints.mousePressAndHoldInterval // qmllint disable type
                    onTriggered: pageState.logoutLongPressed()
                }
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Space && !event.isAutoRepeat)
                        keyHold.start()
                }
                Keys.onReleased: (event) => {
                    if (event.key === Qt.Key_Space && !event.isAutoRepeat)
                        keyHold.stop()
                }
            }
        }
    }

    AboutBox { id: aboutBox }
}
