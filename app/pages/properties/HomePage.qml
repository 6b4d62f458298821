import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

Page {
    id: page
    objectName: "homePage"
    background: Rectangle { color: Theme.background }

    HomePageState { id: pageState }

    PageShortcuts {
        active: pageState.onTop
        canFind: true
        canAdd: true
        canRefresh: true
        onFind: search.input.forceActiveFocus(Qt.ShortcutFocusReason)
        onAdd: pageState.openAddProperty()
        onRefresh: pageState._loadProperties()
    }

    readonly property bool wide: width > 700
    // The list (or its empty view) is on screen.
    readonly property bool contentShown: !pageState.isLoading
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
        BarIconButton {
            objectName: "profileButton"
            iconName: "person"
            text: "Profile"
            onClicked: pageState.openProfile()
        }
        BarIconButton {
            objectName: "exportCsvButton"
            iconName: "file_download"
            text: "Export CSV"
            // Nothing to export before the first list, or without a property.
            enabled: !pageState.isLoading && pageState.totalCount > 0
                     && !pageState.csvExport.running
            opacity: enabled ? 1 : 0.5
            onClicked: saveDialog.openSuggested()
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
    RaisedPanel {
        objectName: "unreachableNotice"
        visible: pageState.isLoading && pageState.unreachable
        anchors.top: busy.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 400)
        height: notice.implicitHeight + 40
        radius: 16

        ColumnLayout {
            id: notice
            anchors.fill: parent
            anchors.margins: 20
            spacing: 8
            Icon {
                name: "cloud_off"
                size: 36
                color: Theme.muted
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "The server cannot be reached."
                color: Theme.textOnSurface
                font.pixelSize: 17
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Label {
                objectName: "nextAttemptLabel"
                text: pageState.nextAttemptText
                color: Theme.muted
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppButton {
                objectName: "tryNowButton"
                text: "Try now"
                iconName: "refresh"
                implicitHeight: 44
                Layout.topMargin: 8
                Layout.alignment: Qt.AlignHCenter
                onClicked: pageState.retryNow()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !pageState.isLoading
        spacing: 0

        SearchField {
            id: search
            objectName: "searchField"
            hint: "Search properties..."
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.bottomMargin: 4
            // Every edit and every caret move filters again.
            followCaret: true
            onSearched: (text) => pageState._filterProperties(text)
        }

        // Above 700 px a grid of three columns, each cell 1.4 times as wide as it is high; at 700
        // or less one column of cards as tall as their content. Both are virtualised views.
        Loader {
            objectName: "propertyList"
            visible: pageState.properties.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: page.wide ? gridView : listView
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
                    onClicked: search.clear()
                }
            }
        }
    }

    CsvSaveDialog {
        id: saveDialog
        objectName: "csvSaveDialog"
        exporter: pageState.csvExport
        overlay: page.Overlay.overlay
    }
    ExportProgressPanel {
        exporter: pageState.csvExport
    }

    FloatingButton {
        objectName: "addPropertyButton"
        text: "Add Property"
        iconName: "add"
        onClicked: pageState.openAddProperty()
    }

    // Room under the last card, so the floating button never covers it.
    readonly property real listBottomMargin: 88

    // The two views are components for the Loader above, and reach the page's ids from inside
    // them. A bound component would say so to the linter, but the Loader of Qt 6.4 creates its
    // item in a context of its own, which a bound component refuses.
    // qmllint disable unqualified
    Component {
        id: gridView
        GridView {
            id: grid
            objectName: "propertyGrid"
            readonly property int columns: 3
            readonly property real gap: 12
            clip: true
            leftMargin: 12
            topMargin: 8
            bottomMargin: page.listBottomMargin
            cellWidth: (width - leftMargin) / columns
            cellHeight: (cellWidth - gap) / 1.4 + gap
            model: pageState.properties
            keyNavigationEnabled: true
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: cell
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
                    fixedHeight: true
                    name: cell.propertyName
                    symbol: cell.typeSymbol
                    typeLine: cell.typeLine
                    amountLine: cell.amountLine
                    addressLine: cell.shortAddress
                    onOpen: pageState.openProperty(cell.index)
                }
            }
        }
    }

    Component {
        id: listView
        ListView {
            id: list
            objectName: "propertyGrid"
            readonly property int columns: 1
            clip: true
            spacing: 12
            topMargin: 8
            bottomMargin: page.listBottomMargin
            model: pageState.properties
            ScrollBar.vertical: ScrollBar {}
            delegate: PropertyCard {
                required property int index
                required property string propertyName
                required property string typeSymbol
                required property string shortAddress
                required typeLine
                required amountLine
                objectName: "propertyCard"
                x: 12
                width: list.width - 24
                name: propertyName
                symbol: typeSymbol
                addressLine: shortAddress
                onOpen: pageState.openProperty(index)
            }
        }
    }
    // qmllint enable unqualified
}
