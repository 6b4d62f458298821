import QtQuick
import QtQuick.Controls
import Domivo

// One row of a settings list that does something when activated: an icon, a title, an optional
// second line and, with `showArrow`, a forward arrow. The whole row is the button: a click,
// Space, Enter or a screen reader's press. Rows that switch something on and off are
// SettingsSwitch.
AbstractButton {
    id: entry
    property string iconName
    property string subtitle
    property bool showArrow: false

    function activate() {
        if (enabled)
            clicked()
    }

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    padding: 0
    opacity: enabled ? 1 : 0.45
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    contentItem: SettingsRow {
        id: row
        title: entry.text
        pressed: entry.pressed
        hovered: entry.hovered
        focusShown: entry.visualFocus
        iconName: entry.iconName
        subtitle: entry.subtitle
        showArrow: entry.showArrow
    }

    Accessible.name: text
    Accessible.description: subtitle
    Accessible.onPressAction: entry.activate()
}
