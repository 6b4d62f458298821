import QtQuick
import QtQuick.Layouts
import Domivo

// The parts every text field shares: the outline, the leading icon, the label that sits in the
// field while it is empty and floats above when it holds text or focus, a trailing slot and the
// validation message under it. FormField and MultiLineField put their editor in `editorItems`.
ColumnLayout {
    id: field
    property string label
    property string hint
    property string iconName
    property string errorText
    // The editor (a TextInput or TextEdit): its focus and emptiness drive the outline and label.
    // A field without an editor (a date tile) binds `focused` and `empty` itself.
    property Item editor
    // Every one-line field, date tiles and drop-downs included, is this tall.
    property real frameHeight: 56
    property alias editorItems: editorSlot.data
    default property alias trailing: trailingSlot.data
    readonly property alias editorArea: editorSlot
    property bool focused: editor ? editor.activeFocus : false
    // The editor is a TextField or a TextArea; both have text, Item does not.
    property bool empty: !editor || editor.text === "" // qmllint disable type
    // The frame without the message under it.
    readonly property alias frame: frame
    // The hint shows while the field is empty and focused (or has no label).
    readonly property bool hintShown: empty && (focused || label === "")
    readonly property color tone: errorText !== "" ? Theme.error
                                : focused ? Theme.link : Theme.textOnSurfaceVariant
    // Where the editor's text starts below the frame's top, leaving room for the raised label.
    readonly property real textTop: label !== "" ? 24 : 0

    spacing: 4

    Rectangle {
        id: frame
        Layout.fillWidth: true
        implicitHeight: field.frameHeight
        radius: 8
        color: "transparent"
        border.width: field.focused ? 2 : 1
        border.color: field.errorText !== "" ? Theme.error
                    : field.focused ? Theme.primary : Theme.restingOutline

        Icon {
            id: leading
            visible: field.iconName !== ""
            name: field.iconName
            size: 22
            color: field.tone
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: field.editor ? Qt.IBeamCursor : Qt.PointingHandCursor
            onPressed: (mouse) => {
                if (field.editor)
                    field.editor.forceActiveFocus()
                mouse.accepted = false
            }
        }

        Item {
            id: editorSlot
            anchors.left: leading.visible ? leading.right : parent.left
            anchors.leftMargin: 12
            anchors.right: trailingSlot.left
            anchors.rightMargin: 8
            anchors.top: parent.top
            anchors.bottom: parent.bottom
        }

        // The label shrinks by scaling, not by animating its font size: a Behavior on
        // font.pixelSize could stop at the old size when focus left and came back within the
        // animation (a failed submit moves focus button → field at once).
        Text {
            objectName: "fieldLabel"
            readonly property bool raised: field.focused || !field.empty || field.label === ""
            visible: field.label !== ""
            text: field.label
            color: field.tone
            font.pixelSize: 16
            transformOrigin: Item.TopLeft
            scale: raised ? 0.75 : 1
            x: editorSlot.x
            y: raised ? 6 : (parent.height - height) / 2
            Behavior on y { NumberAnimation { duration: 120 } }
            Behavior on scale { NumberAnimation { duration: 120 } }
        }

        Row {
            id: trailingSlot
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Text {
        objectName: "errorText"
        visible: field.errorText !== ""
        text: field.errorText
        color: Theme.error
        font.pixelSize: 12
        leftPadding: 12
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
