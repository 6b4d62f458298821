import QtQuick

// Where a form's caret goes: into its first field when the form opens, and after a failed
// validation into the first field in error. `fields` are the form's text fields in screen order;
// `errorsSignal` is the state's signal that a validation emits (errors change nowhere else), so
// the caret never jumps while the person types.
QtObject {
    id: focus
    property list<Item> fields
    property var errorsSignal: null

    function focusField(field) {
        field.editor.forceActiveFocus(Qt.OtherFocusReason)
    }
    function focusFirstError() {
        for (let i = 0; i < fields.length; ++i) {
            if (fields[i].errorText !== "") {
                focusField(fields[i])
                return
            }
        }
    }

    Component.onCompleted: {
        if (fields.length > 0)
            focusField(fields[0])
        if (errorsSignal)
            errorsSignal.connect(focusFirstError)
    }
}
