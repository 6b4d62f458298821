import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// An outlined text field with a leading icon, a label that floats above when the field holds
// text or focus, and the validation message under it.
ColumnLayout {
    id: field
    property alias text: input.text
    property alias input: input
    property string label
    property string hint
    property string iconName
    property string errorText
    property bool secret: false
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias validator: input.validator
    default property alias trailing: trailingSlot.data
    signal accepted()

    spacing: 4

    Rectangle {
        id: frame
        Layout.fillWidth: true
        implicitHeight: 56
        radius: 8
        color: "transparent"
        border.width: input.activeFocus ? 2 : 1
        border.color: field.errorText !== "" ? Theme.error
                    : input.activeFocus ? Theme.primary
                    : Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.5)

        Icon {
            id: leading
            visible: field.iconName !== ""
            name: field.iconName
            size: 22
            color: field.errorText !== "" ? Theme.error
                 : input.activeFocus ? Theme.primary : Theme.textOnSurfaceVariant
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }

        TextInput {
            id: input
            anchors.left: leading.visible ? leading.right : parent.left
            anchors.leftMargin: 12
            anchors.right: trailingSlot.left
            anchors.rightMargin: 8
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
                // The hint shows while the field is empty and focused (or has no label).
                visible: input.text === "" && (input.activeFocus || field.label === "")
                text: field.hint
                color: Theme.muted
                font: input.font
                elide: Text.ElideRight
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Text {
            // The label sits in the field while it is empty, and floats to the top otherwise.
            id: floating
            property bool raised: input.activeFocus || input.text !== "" || field.label === ""
            visible: field.label !== ""
            text: field.label
            color: field.errorText !== "" ? Theme.error
                 : input.activeFocus ? Theme.primary : Theme.textOnSurfaceVariant
            font.pixelSize: raised ? 12 : 16
            x: input.x
            y: raised ? 6 : (parent.height - height) / 2
            Behavior on y { NumberAnimation { duration: 120 } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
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
