import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Domivo

// The blue title bar: optional back control, centred title, trailing actions (BarIconButtons).
// On the template, not the style's ToolBar, whose shadow effect this bar does not draw: its types
// would load with the first screen.
T.ToolBar {
    id: bar
    property string title
    property bool centerTitle: true
    property bool showBack: App.navigator.depth > 1
    default property alias actions: actionRow.data
    property alias leading: leadingSlot.data

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: 56
    // What the style's bar gives the controls on it.
    Material.foreground: Material.toolTextColor
    background: Rectangle {
        objectName: "topBarBackground"
        color: Theme.bar
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        Item {
            id: leadingSlot
            // Nothing shown (no back, a leading item hidden on a narrow bar): the title has it.
            Layout.preferredWidth: visibleChildren.length > 0 ? Math.max(48, childrenRect.width) : 0
            Layout.fillHeight: true
            BarIconButton {
                objectName: "backButton"
                visible: bar.showBack
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                text: "Back"
                onClicked: App.navigator.pop()
            }
        }
        Label {
            objectName: "topBarTitle"
            text: bar.title
            color: Theme.barText
            font.pixelSize: bar.width < 400 ? 18 : 20
            font.bold: true
            elide: Label.ElideRight
            horizontalAlignment: bar.centerTitle ? Text.AlignHCenter : Text.AlignLeft
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: Math.max(48, implicitWidth)
            layoutDirection: Qt.RightToLeft
        }
    }
}

