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
        canOpenAttention: band.available
        onOpenAttention: band.openAttention()
    }

    readonly property bool wide: width > 700
    // The list, its empty view or what failed is on screen (start-up measures to this frame).
    readonly property bool contentShown: !pageState.isLoading
    readonly property bool searching: pageState.searchQuery !== ""

    header: TopBar {
        title: "My Properties"
        showBack: false
        leading: Image {
            source: "../../assets/logo_white.png"
            // Decoded on a thread while the page and its cards are made.
            asynchronous: true
            // A narrow bar keeps its room for the title beside the four actions.
            visible: page.width >= 400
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
            // Nothing to export before a list has loaded, or without a property.
            enabled: pageState.loadStatus.loaded && pageState.totalCount > 0
                     && !pageState.csvExport.running
            opacity: enabled ? 1 : 0.5
            onClicked: saveDialog.get().openSuggested()
        }
        BarIconButton {
            objectName: "exportPaymentsButton"
            iconName: "receipt_long"
            text: "Export payments"
            enabled: pageState.loadStatus.loaded && pageState.totalCount > 0
                     && !pageState.paymentsExport.running
            opacity: enabled ? 1 : 0.5
            onClicked: paymentsRangeDialog.get().openFresh()
        }
        // Leftmost: the other actions keep their places.
        BarIconButton {
            objectName: "importCsvButton"
            iconName: "file_upload"
            text: "Import from CSV…"
            // An older server without the import: hidden, as it said.
            visible: pageState.csvImport.supported
            // Duplicates are found against the list: not before it has loaded.
            enabled: pageState.loadStatus.loaded
            opacity: enabled ? 1 : 0.5
            onClicked: openDialog.get().openFresh()
        }
    }

    // The first load: a spinner while it runs, or, once an attempt has failed, what failed,
    // when the next attempt is and the way to try now; never both.
    BusyIndicator {
        objectName: "homeBusy"
        anchors.centerIn: parent
        running: !pageState.loadStatus.loaded && !pageState.loadStatus.failed
        visible: running
    }
    // What shows only when something failed, or when there is nothing to list, is made when it
    // shows: a start with cards makes none of it before its first frame. These reach the page's
    // ids from their components (see the views below).
    // qmllint disable unqualified
    Loader {
        active: !pageState.loadStatus.loaded && pageState.loadStatus.failed
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 400)
        sourceComponent: FailureCard {
            objectName: "unreachableNotice"
            text: pageState.loadStatus.failureText
            detail: pageState.nextAttemptText
            busy: pageState.loadStatus.busy
            retryText: pageState.unreachable ? "Try now" : "Retry"
            retryName: "tryNowButton"
            onRetry: pageState.retryNow()
        }
    }
    // qmllint enable unqualified

    ColumnLayout {
        anchors.fill: parent
        visible: pageState.loadStatus.loaded
        spacing: 0

        // A reload failed: the list from before stays, and says how old it is.
        // qmllint disable unqualified
        Loader {
            active: pageState.loadStatus.failed
            visible: active
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            sourceComponent: FailureBanner {
                objectName: "refreshFailureBanner"
                text: pageState.loadStatus.failureText
                busy: pageState.loadStatus.busy
                onRetry: pageState.retryNow()
            }
        }
        // qmllint enable unqualified

        // The last import from this page, while it can be taken back.
        ImportUndoBanner {
            launcher: pageState.csvImport
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
        }

        // The portfolio's figures: asked for after each list that loads (the session is fresh
        // then), drawn when they come.
        PortfolioBand {
            id: band
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            // Payments may have been recorded there: the cards' arrears too.
            onAttentionClosed: pageState._loadProperties()
            Connections {
                target: pageState
                function onListChanged() { band.reload() }
            }
        }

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
        // Nothing to show: no property yet, or none matching the search (not before the list has
        // loaded: the list is empty then too).
        // qmllint disable unqualified
        Loader {
            active: pageState.loadStatus.loaded && pageState.properties.count === 0
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: Flickable {
                id: emptyView
                objectName: "emptyState"
                // The words and the button keep clear of the floating button: in a short window
                // (a narrow one, under the band) the picture shrinks to 96 px first, and below
                // that the view scrolls.
                readonly property real wordsHeight: emptyTitle.implicitHeight
                                                    + emptyLine.implicitHeight
                                                    + (clearSearch.visible
                                                       ? clearSearch.implicitHeight + empty.spacing
                                                       : 0)
                                                    + 2 * empty.spacing
                readonly property real pictureSide: Math.max(96, Math.min(200,
                    height - 24 - page.listBottomMargin - wordsHeight))
                contentHeight: Math.max(height, empty.implicitHeight + 24 + page.listBottomMargin)
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ColumnLayout {
                    id: empty
                    width: Math.min(parent.width - 48, 420)
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max(24, Math.min((parent.height - implicitHeight) / 2 - 40,
                                             parent.height - implicitHeight - page.listBottomMargin))
                    spacing: 12
                    Image {
                        objectName: "emptyImage"
                        source: page.searching ? "../../assets/no_search.png"
                                               : "../../assets/empty.png"
                        sourceSize.width: 400
                        Layout.preferredWidth: emptyView.pictureSide
                        Layout.preferredHeight: emptyView.pictureSide
                        fillMode: Image.PreserveAspectFit
                        Layout.alignment: Qt.AlignHCenter
                        Accessible.ignored: true
                    }
                    Label {
                        id: emptyTitle
                        objectName: "emptyTitle"
                        text: page.searching ? "No results found" : "No Property Added"
                        font.pixelSize: 20
                        font.bold: true
                        color: Theme.textOnBackground
                        horizontalAlignment: Text.AlignHCenter
                        Layout.fillWidth: true
                    }
                    Label {
                        id: emptyLine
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
                        id: clearSearch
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
        // qmllint enable unqualified
    }

    // The dialogs are made when first opened: most starts open none of them.
    OnDemand {
        id: openDialog
        owner: page
        source: Qt.resolvedUrl("../../import/ImportOpenDialog.qml")
        properties: ({
            objectName: "importOpenDialog",
            overlay: page.Overlay.overlay,
            startFolder: pageState.csvExport.folder
        })
        onMade: (dialog) => {
            dialog.startFolder = Qt.binding(() => pageState.csvExport.folder)
            dialog.chosen.connect((file) => pageState.csvImport.openFile(file))
        }
    }
    OnDemand {
        id: saveDialog
        owner: page
        source: Qt.resolvedUrl("../../export/SaveFileDialog.qml")
        properties: ({
            objectName: "csvSaveDialog",
            exporter: pageState.csvExport,
            overlay: page.Overlay.overlay
        })
    }
    OnDemand {
        owner: page
        source: Qt.resolvedUrl("../../export/ExportProgressPanel.qml")
        properties: ({ exporter: pageState.csvExport })
        when: pageState.csvExport.running
    }
    OnDemand {
        id: paymentsRangeDialog
        owner: page
        source: Qt.resolvedUrl("../../export/ExportRangeDialog.qml")
        properties: ({ exporter: pageState.paymentsExport })
        onMade: (dialog) => dialog.confirmed.connect(() => paymentsSaveDialog.get().openSuggested())
    }
    OnDemand {
        id: paymentsSaveDialog
        owner: page
        source: Qt.resolvedUrl("../../export/SaveFileDialog.qml")
        properties: ({
            objectName: "paymentsSaveDialog",
            exporter: pageState.paymentsExport,
            overlay: page.Overlay.overlay
        })
    }
    OnDemand {
        owner: page
        source: Qt.resolvedUrl("../../export/ExportProgressPanel.qml")
        properties: ({
            objectName: "paymentsExportProgress",
            exporter: pageState.paymentsExport
        })
        when: pageState.paymentsExport.running
    }

    FloatingButton {
        id: addButton
        objectName: "addPropertyButton"
        text: "Add Property"
        iconName: "add"
        onClicked: pageState.openAddProperty()
    }

    // Room under the last card, so the floating button never covers it.
    readonly property real listBottomMargin: addButton.clearance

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
            // Not before the layout has sized the view and its cells (cellHeight follows
            // cellWidth): cards made earlier are laid out again at each width on the way.
            model: cellHeight > gap ? pageState.properties : null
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
                required property string arrearsLine
                required property string lesseeCountLine
                required property string overdueLine
                required property string dueSoonLine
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
                    arrearsLine: cell.arrearsLine
                    lesseesLine: cell.lesseeCountLine
                    overdueLine: cell.overdueLine
                    dueSoonLine: cell.dueSoonLine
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
                required arrearsLine
                required overdueLine
                required dueSoonLine
                required property string lesseeCountLine
                lesseesLine: lesseeCountLine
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
