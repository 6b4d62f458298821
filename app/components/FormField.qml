import QtQuick
import Domivo

// A one-line outlined text field: leading icon, floating label, hint, trailing items (the
// default property: a clear button, a currency symbol) and the validation message under it.
// The accessible name is the label (the hint when there is none).
FieldFrame {
    id: field
    property alias text: input.text
    property alias input: input
    property bool secret: false
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias validator: input.validator
    signal accepted()

    editor: input
    editorItems: TextInput {
        id: input
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: field.label !== "" ? 7 : 0
        color: Theme.textOnSurface
        selectionColor: Theme.primary
        selectedTextColor: Theme.textOnPrimary
        font.pixelSize: 16
        clip: true
        activeFocusOnTab: true
        echoMode: field.secret ? TextInput.Password : TextInput.Normal
        selectByMouse: true
        onAccepted: field.accepted()
        Accessible.role: Accessible.EditableText
        Accessible.name: field.label !== "" ? field.label : field.hint
        Accessible.description: field.hint

        Text {
            visible: field.hintShown
            text: field.hint
            color: Theme.muted
            font: input.font
            elide: Text.ElideRight
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
