import QtQuick
import QtQuick.Controls
import Domivo

// A screen's floating button at the lower trailing corner. While a message bar shows it moves up
// above the bar, so the bar never hides it.
AppButton {
    id: control
    readonly property var window: ApplicationWindow.window
    readonly property real barSpace: window && window.messageBarSpace !== undefined
                                     ? window.messageBarSpace : 0

    // The room a list under this button needs at its end, so that scrolled to the end nothing
    // lies under the button, a message bar's lift included.
    readonly property real clearance: height + anchors.bottomMargin + 16

    implicitHeight: 56
    z: 1 // above the list it floats over
    leftPadding: 20
    rightPadding: 24
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.rightMargin: 16
    anchors.bottomMargin: 16 + barSpace
    Behavior on anchors.bottomMargin { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
}
