import QtQuick

// Where a form's caret goes: into its first field when the form opens, and after a failed
// validation into the first field in error, scrolled fully into view. `fields` are the form's
// fields (FieldFrames) in screen order; `errorsSignal` is the state's signal that a validation
// emits (errors change nowhere else), so the caret never jumps while the person types.
QtObject {
    id: focus
    property list<Item> fields
    property var errorsSignal: null
    // The Flickable the form scrolls in; the fields' nearest one when not set.
    property Item flickable: null
    // The field to bring into view once the layout has placed the new messages.
    property Item pending: null

    function focusField(field) {
        field.editor.forceActiveFocus(Qt.OtherFocusReason)
    }
    function focusFirstError() {
        for (let i = 0; i < fields.length; ++i) {
            if (fields[i].errorText !== "") {
                focusField(fields[i])
                pending = fields[i]
                reveal(fields[i])
                settle.restart()
                return
            }
        }
    }
    function enclosingFlickable(item) {
        for (let p = item.parent; p; p = p.parent) {
            if (p.contentItem !== undefined && p.contentY !== undefined)
                return p
        }
        return null
    }
    // Scrolls so that the whole field, its message included, lies inside the visible part of
    // the form (which starts below the page's top bar), with a small margin.
    function reveal(field) {
        const flick = flickable ? flickable : enclosingFlickable(field)
        if (!flick)
            return
        const margin = 16
        const top = field.mapToItem(flick.contentItem, 0, 0).y
        const bottom = top + field.height
        const maxY = Math.max(0, flick.contentHeight - flick.height)
        if (top - margin < flick.contentY)
            flick.contentY = Math.max(0, top - margin)
        else if (bottom + margin > flick.contentY + flick.height)
            flick.contentY = Math.min(maxY, Math.max(0, Math.min(top - margin,
                                                                 bottom + margin - flick.height)))
    }

    // The messages under the fields change the layout only at its next polish: look again then.
    property Timer settle: Timer {
        interval: 30
        onTriggered: if (focus.pending) focus.reveal(focus.pending)
    }

    Component.onCompleted: {
        if (fields.length > 0)
            focusField(fields[0])
        if (errorsSignal)
            errorsSignal.connect(focusFirstError)
    }
}
