import QtQuick
import QtQuick.Layouts
import Domivo

// What a settings row draws (SettingsEntry and SettingsSwitch): the hover and press tint, the
// keyboard focus mark, an icon, a title, an optional second line, and at its end a forward arrow
// or a switch. Only drawn: the row's control takes the input.
Item {
    id: row
    // The row's control, as far as the drawing shows it.
    property string title
    property bool pressed: false
    property bool hovered: false
    property bool focusShown: false
    property string iconName
    property string subtitle
    property bool showArrow: false
    property bool isSwitch: false
    property bool on: false

    implicitWidth: 320
    implicitHeight: Math.max(56, layout.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        color: row.pressed ? Theme.alpha(Theme.primary, 0.12)
             : row.hovered ? Theme.alpha(Theme.primary, 0.05)
             : "transparent"
        border.width: row.focusShown ? 2 : 0
        border.color: Theme.primary
        radius: 4
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 16
        Icon {
            name: row.iconName
            size: 24
            color: Theme.textOnSurfaceVariant
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                text: row.title
                color: Theme.textOnSurface
                font.pixelSize: 16
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                visible: row.subtitle !== ""
                text: row.subtitle
                color: Theme.muted
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Icon {
            visible: row.showArrow
            name: "chevron_right"
            color: Theme.textOnSurfaceVariant
        }
        // Drawn here rather than by the style's Switch: the software renderer (used without a
        // graphics card) drops the style's shadowed handle. Off, the track has an outline and
        // the knob the outline's colour, so it reads as a switch rather than a hole in the page
        // (at least 3:1 against the page in both themes).
        Rectangle {
            objectName: "switch"
            visible: row.isSwitch
            implicitWidth: 44
            implicitHeight: 24
            radius: 12
            color: row.on ? Theme.primary : Theme.alpha(Theme.outline, 0.12)
            border.width: row.on ? 0 : 2
            border.color: Theme.outline
            Behavior on color { ColorAnimation { duration: 120 } }
            Rectangle {
                objectName: "switchKnob"
                width: row.on ? 18 : 14
                height: width
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                x: row.on ? parent.width - width - 3 : 5
                color: row.on ? Theme.textOnPrimary : Theme.outline
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
    }
}
