import QtQuick
import Domivo

// The shortcuts of the whole window, whatever screen is on top: Quit and the shortcut list.
Item {
    visible: false

    Shortcut {
        objectName: "quitShortcut"
        sequences: ShortcutKeys.quit
        onActivated: Qt.quit()
    }
    Shortcut {
        objectName: "helpShortcut"
        sequences: ShortcutKeys.help
        onActivated: help.open()
    }
    ShortcutsDialog { id: help }
}
