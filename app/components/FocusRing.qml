import QtQuick
import Domivo

// The keyboard focus mark of every focusable control: a ring just outside the control's outline,
// shown while focus came from the keyboard (Tab, Back-tab, a shortcut), not from a click.
// Place it in the control's background; `shown` is usually `control.visualFocus`.
Rectangle {
    objectName: "focusRing"
    property bool shown: false
    property real gap: 3
    property real controlRadius: 8

    anchors.fill: parent
    anchors.margins: -gap
    radius: controlRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: shown
    z: 10
}
