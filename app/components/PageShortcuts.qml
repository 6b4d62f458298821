import QtQuick
import Domivo

// A screen's keyboard shortcuts. The screen sets `active` to whether it is on top (its state's
// `onTop`), so a screen further down the stack never reacts, and hands in the actions it has;
// a shortcut without an action does nothing on that screen. Popups that close on Escape block
// window shortcuts themselves (Qt's shortcut matcher), so none fires while a dialog is open.
Item {
    id: keys
    // The screen is on top of the stack.
    property bool active: false
    // The actions the screen has; a shortcut fires its signal only where the screen has it.
    // find: focuses the screen's search field; add: adds what the screen lists (a property, a
    // lessee); refresh: reloads.
    property bool canFind: false
    property bool canAdd: false
    property bool canRefresh: false
    // openAttention: the lessees who need attention, across all properties.
    property bool canOpenAttention: false
    signal find()
    signal add()
    signal refresh()
    signal openAttention()
    // Whether the screen shows a back control; Back then pops it.
    property bool back: false
    // Signed-in screens open the settings (which they are not already).
    property bool preferences: App.auth.signedIn

    // A text field is being edited: Escape belongs to it, not to Back.
    readonly property bool editing: {
        const item = Window.activeFocusItem
        return item !== null && item.cursorPosition !== undefined
    }

    visible: false

    Shortcut {
        objectName: "findShortcut"
        sequences: ShortcutKeys.find
        enabled: keys.active && keys.canFind
        onActivated: keys.find()
    }
    Shortcut {
        objectName: "addShortcut"
        sequences: ShortcutKeys.add
        enabled: keys.active && keys.canAdd
        onActivated: keys.add()
    }
    Shortcut {
        objectName: "refreshShortcut"
        sequences: ShortcutKeys.refresh
        enabled: keys.active && keys.canRefresh
        onActivated: keys.refresh()
    }
    Shortcut {
        objectName: "attentionShortcut"
        sequences: ShortcutKeys.attention
        enabled: keys.active && keys.canOpenAttention
        onActivated: keys.openAttention()
    }
    Shortcut {
        objectName: "backShortcut"
        sequences: ShortcutKeys.back
        enabled: keys.active && keys.back
        onActivated: App.navigator.pop()
    }
    Shortcut {
        objectName: "escapeShortcut"
        sequence: "Escape"
        enabled: keys.active && keys.back && !keys.editing
        onActivated: App.navigator.pop()
    }
    Shortcut {
        objectName: "preferencesShortcut"
        sequences: ShortcutKeys.preferences
        enabled: keys.active && keys.preferences
        onActivated: App.navigator.push("SettingsPage")
    }
}
