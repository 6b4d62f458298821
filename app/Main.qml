pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Domivo

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Domivo"
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 480
    visible: true

    // Follows the blended colours (it flips when a blend ends); everything the screens show is
    // drawn from Theme's roles, so nothing visible depends on it switching.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.textOnBackground
    color: Theme.background
    font.capitalization: Font.MixedCase

    MyApp { id: myApp }

    // Which screen has settled on top, for scripts that drive the program from outside
    // (scripts/screenshots waits for it rather than sleeping). Silent unless QT_LOGGING_RULES
    // turns on "domivo.screens.info".
    LoggingCategory {
        id: screensLog
        name: "domivo.screens"
        defaultLogLevel: LoggingCategory.Warning
    }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        // A component, so that the stack owns the gate and destroys it (and the page it shows)
        // when the stack is replaced.
        initialItem: Component { StartGate { app: myApp } }

        // After a transition has ended; the start gate says so itself once its page shows.
        function reportScreen() {
            if (!busy && currentItem && currentItem.objectName !== "startGate")
                console.info(screensLog, "screen shown: " + currentItem.objectName)
        }
        onBusyChanged: reportScreen()
        onCurrentItemChanged: reportScreen()

        Connections {
            target: App.navigator
            function onPushRequested(page, args) { stack.push(page, args) }
            function onPopRequested() { stack.pop() }
            function onReplaceAllRequested(page, args) {
                stack.clear(StackView.Immediate)
                stack.push(page, args, StackView.Immediate)
            }
        }
    }

    // Floating buttons move up by this while a message bar shows (see FloatingButton).
    readonly property real messageBarSpace: messageBar.space

    MessageBarView { id: messageBar }

    AppShortcuts {}
}
