pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Domivo

// A drop-down in a field's frame: leading icon, small label, the choice, an arrow, and a list
// drawn on the card colour. The list's background is drawn here: the style's own is a layer with
// a shadow, which the software renderer (machines without a graphics card) drops together with
// the fill, leaving the choices floating over the page.
ComboBox {
    id: box
    property string label
    property string iconName
    // Each choice's object name is this followed by the choice (tests find them by it).
    property string optionPrefix
    property real optionPixelSize: 15

    implicitHeight: 56
    topInset: 0
    bottomInset: 0
    leftPadding: 46
    font.pixelSize: 16
    Accessible.name: label

    background: Rectangle {
        radius: 8
        color: Theme.alpha(Theme.primary, box.hovered ? 0.04 : 0)
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? Theme.primary : Theme.restingOutline
        Icon {
            visible: box.iconName !== ""
            name: box.iconName
            size: 22
            color: box.activeFocus ? Theme.link : Theme.textOnSurfaceVariant
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: box.label
            color: box.activeFocus ? Theme.link : Theme.textOnSurfaceVariant
            font.pixelSize: 12
            x: box.leftPadding
            y: 6
        }
        FocusRing {
            shown: box.visualFocus
        }
    }
    contentItem: Text {
        text: box.displayText
        color: Theme.textOnSurface
        font: box.font
        verticalAlignment: Text.AlignVCenter
        topPadding: 14
        elide: Text.ElideRight
    }
    indicator: Icon {
        name: "arrow_drop_down"
        color: Theme.textOnSurfaceVariant
        x: box.width - width - 12
        anchors.verticalCenter: parent.verticalCenter
    }
    popup.background: Rectangle {
        radius: 8
        color: Theme.card
        border.width: 1
        border.color: Theme.restingOutline
    }
    delegate: MenuItem {
        required property string modelData
        required property int index
        objectName: box.optionPrefix + modelData
        width: ListView.view.width
        text: modelData
        font.pixelSize: box.optionPixelSize
        highlighted: box.highlightedIndex === index
        Material.foreground: box.currentIndex === index ? Theme.link : Theme.textOnSurface
        Accessible.name: modelData
    }
}
