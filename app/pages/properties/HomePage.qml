import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Domivo

Page {
    id: page
    objectName: "homePage"
    background: Rectangle { color: Theme.background }

    HomePageState { id: pageState }

    readonly property bool wide: width > 700
    readonly property bool searching: pageState.searchQuery !== ""

    header: TopBar {
        title: "My Properties"
        showBack: false
        leading: Image {
            source: "../../assets/logo_white.png"
            sourceSize.width: 64
            width: 32
            height: 32
            x: 12
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            Accessible.ignored: true
        }
        ToolButton {
            objectName: "profileButton"
            contentItem: Icon { name: "person"; color: Theme.barText }
            Accessible.name: "Profile"
            onClicked: pageState.openProfile()
            Accessible.onPressAction: pageState.openProfile()
        }
    }

    BusyIndicator {
        id: busy
        objectName: "homeBusy"
        anchors.centerIn: parent
        running: pageState.isLoading
        visible: running
    }

    // While the server cannot be reached: say so, when the next attempt is, and offer it now.
    Column {
        objectName: "unreachableNotice"
        visible: pageState.isLoading && pageState.unreachable
        anchors.top: busy.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 420)
        spacing: 8
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "The server cannot be reached."
            color: Theme.textOnBackground
            font.pixelSize: 16
        }
        Label {
            objectName: "nextAttemptLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: pageState.nextAttemptText
            color: Theme.muted
        }
        AppButton {
            objectName: "tryNowButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Try now"
            onClicked: pageState.retryNow()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !pageState.isLoading
        spacing: 0

        FormField {
            id: search
            objectName: "searchField"
            hint: "Search properties..."
            iconName: "search"
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.bottomMargin: 4
            // Every edit and every caret move filters again.
            input.onTextChanged: pageState._filterProperties(input.text)
            input.onCursorPositionChanged: pageState._filterProperties(input.text)
            ToolButton {
                objectName: "clearSearchButton"
                visible: pageState.searchQuery !== ""
                contentItem: Icon { name: "clear"; color: Theme.textOnSurfaceVariant }
                Accessible.name: "Clear search"
                onClicked: search.text = ""
                Accessible.onPressAction: search.text = ""
            }
        }

        GridView {
            id: grid
            objectName: "propertyGrid"
            visible: pageState.properties.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            readonly property int columns: page.wide ? 3 : 1
            readonly property real gap: 12
            leftMargin: 12
            rightMargin: 0
            topMargin: 8
            bottomMargin: 88 // keeps the last card clear of the floating button
            cellWidth: (width - leftMargin - rightMargin) / columns
            cellHeight: page.wide ? (cellWidth - gap) / 1.4 + gap : 132
            model: pageState.properties
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                required property int index
                required property string propertyName
                required property string typeSymbol
                required property string typeLine
                required property string amountLine
                required property string shortAddress
                width: grid.cellWidth
                height: grid.cellHeight
                PropertyCard {
                    objectName: "propertyCard"
                    anchors.fill: parent
                    anchors.rightMargin: grid.gap
                    anchors.bottomMargin: grid.gap
                    name: propertyName
                    symbol: typeSymbol
                    typeLine: parent.typeLine
                    amountLine: parent.amountLine
                    addressLine: shortAddress
                    onOpen: pageState.openProperty(index)
                }
            }
        }

        // Nothing to show: no property yet, or none matching the search.
        Flickable {
            objectName: "emptyState"
            visible: pageState.properties.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: Math.max(height, empty.implicitHeight + 48)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ColumnLayout {
                id: empty
                width: Math.min(parent.width - 48, 420)
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(24, (parent.height - implicitHeight) / 2 - 40)
                spacing: 12
                Image {
                    objectName: "emptyImage"
                    source: page.searching ? "../../assets/no_search.png" : "../../assets/empty.png"
                    sourceSize.width: 400
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 200
                    fillMode: Image.PreserveAspectFit
                    Layout.alignment: Qt.AlignHCenter
                    Accessible.ignored: true
                }
                Label {
                    objectName: "emptyTitle"
                    text: page.searching ? "No results found" : "No Property Added"
                    font.pixelSize: 20
                    font.bold: true
                    color: Theme.textOnBackground
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "emptyLine"
                    text: page.searching ? "Try adjusting your search terms"
                                                         : "Add your first Property to start tracking"
                    font.pixelSize: 14
                    color: Theme.muted
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                AppButton {
                    objectName: "clearSearchEmptyButton"
                    visible: page.searching
                    text: "Clear Search"
                    Layout.alignment: Qt.AlignHCenter
                    implicitHeight: 44
                    onClicked: search.text = ""
                }
            }
        }
    }

    AppButton {
        objectName: "addPropertyButton"
        text: "Add Property"
        iconName: "add"
        implicitHeight: 56
        leftPadding: 20
        rightPadding: 24
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        onClicked: pageState.openAddProperty()
    }
}
