import QtQuick
import Domivo

// The search field of a list screen: a search icon, the hint, and a clear button while it holds
// text. `searched` carries the whole text on every edit (and, with `followCaret`, on every caret
// move too, which the home page's filter asks for).
FormField {
    id: field
    // The clear button's objectName; tests and the Find shortcut tell the screens' buttons apart.
    property string clearButtonName: "clearSearchButton"
    property bool followCaret: false
    signal searched(string text)

    function clear() {
        field.text = ""
    }

    iconName: "search"
    input.onTextChanged: field.searched(field.input.text)
    input.onCursorPositionChanged: {
        if (field.followCaret)
            field.searched(field.input.text)
    }

    IconButton {
        objectName: field.clearButtonName
        visible: field.text !== ""
        iconName: "clear"
        text: "Clear search"
        onClicked: field.clear()
    }
}
