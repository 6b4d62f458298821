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

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        // A component, so that the stack owns the gate and destroys it (and the page it shows)
        // when the stack is replaced.
        initialItem: Component { StartGate { app: myApp } }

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
