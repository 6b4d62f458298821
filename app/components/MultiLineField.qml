import QtQuick
import QtQuick.Controls
import Domivo

// A text field of several lines (`lines`, two by default) with the same outline, icon, label and
// message as FormField. Longer text wraps and scrolls inside; Tab leaves the field rather than
// typing a tab.
FieldFrame {
    id: field
    property alias text: input.text
    property alias input: input
    property int lines: 2
    // Where Tab and Back-tab go.
    property Item nextItem
    property Item previousItem

    editor: input
    // Whole lines only, so a scrolled text never shows a cut line.
    readonly property real lineHeight: input.contentHeight / Math.max(1, input.lineCount)
    frameHeight: lines * lineHeight + textTop + 10

    editorItems: Flickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        y: field.textTop
        height: field.lines * field.lineHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        TextArea.flickable: TextArea {
            id: input
            // The style's own paddings would make the box taller than its lines.
            padding: 0
            topPadding: 0
            bottomPadding: 0
            leftPadding: 0
            rightPadding: 0
            background: null
            wrapMode: TextEdit.Wrap
            color: Theme.textOnSurface
            selectionColor: Theme.primary
            selectedTextColor: Theme.textOnPrimary
            font.pixelSize: 16
            selectByMouse: true
            Accessible.name: field.label !== "" ? field.label : field.hint
            Accessible.description: field.hint
            KeyNavigation.priority: KeyNavigation.BeforeItem
            KeyNavigation.tab: field.nextItem
            KeyNavigation.backtab: field.previousItem

            Text {
                visible: field.hintShown
                text: field.hint
                color: Theme.muted
                font: input.font
                elide: Text.ElideRight
                width: parent.width
            }
        }
        ScrollBar.vertical: ScrollBar {}
    }
}
