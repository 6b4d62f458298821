import QtQuick
import QtQuick.Controls
import Domivo

// One row of a settings list that switches something on or off: an icon, a title, an optional
// second line and a switch. The whole row is the control: a click, Space, Enter or a screen
// reader's toggle or press asks for the other position (`switched`); `on` follows what the page
// keeps. A check box underneath, so screen readers meet a check box with its state: a plain
// button given a check-box role is turned back into a button by the toolkit once accessibility
// comes on.
CheckBox {
    id: entry
    property string iconName
    property string subtitle
    property bool on: false
    // The new position the user asked for.
    signal switched(bool value)

    function activate() {
        if (enabled)
            switched(!on)
    }

    checked: on
    // The page decides: a click asks, and the box shows what `on` then says.
    nextCheckState: function() {
        entry.switched(!entry.on)
        return entry.on ? Qt.Checked : Qt.Unchecked
    }
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    padding: 0
    spacing: 0
    opacity: enabled ? 1 : 0.45
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    indicator: null
    background: null

    contentItem: SettingsRow {
        id: row
        title: entry.text
        pressed: entry.pressed
        hovered: entry.hovered
        focusShown: entry.visualFocus
        iconName: entry.iconName
        subtitle: entry.subtitle
        isSwitch: true
        on: entry.on
    }

    Accessible.name: text
    Accessible.description: subtitle
    Accessible.checkable: true
    Accessible.checked: on
    Accessible.onToggleAction: entry.activate()
    Accessible.onPressAction: entry.activate()
}
