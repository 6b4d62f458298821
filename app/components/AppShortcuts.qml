import QtQuick
import Domivo

// The shortcuts of the whole window, whatever screen is on top: Quit and the shortcut list.
Item {
    id: root
    visible: false

    Shortcut {
        objectName: "quitShortcut"
        sequences: ShortcutKeys.quit
        onActivated: Qt.quit()
    }
    Shortcut {
        objectName: "helpShortcut"
        sequences: ShortcutKeys.help
        onActivated: help.get().open()
    }
    // Made when first asked for: it is a long list the first frame does not show.
    OnDemand {
        id: help
        owner: root
        source: Qt.resolvedUrl("ShortcutsDialog.qml")
    }
}
