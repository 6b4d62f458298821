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
    property Item editor
    property real frameHeight: 56
    property alias editorItems: editorSlot.data
    default property alias trailing: trailingSlot.data
    readonly property alias editorArea: editorSlot
    readonly property bool focused: editor ? editor.activeFocus : false
    // The editor is a TextField or a TextArea; both have text, Item does not.
    readonly property bool empty: !editor || editor.text === "" // qmllint disable type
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
            cursorShape: Qt.IBeamCursor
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

        Text {
            property bool raised: field.focused || !field.empty || field.label === ""
            visible: field.label !== ""
            text: field.label
            color: field.tone
            font.pixelSize: raised ? 12 : 16
            x: editorSlot.x
            y: raised ? 6 : (parent.height - height) / 2
            Behavior on y { NumberAnimation { duration: 120 } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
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
