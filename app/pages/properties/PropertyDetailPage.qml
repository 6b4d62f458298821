import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Domivo

// One property: its header, four figures, the renewal chart and the searchable list of its
// lessees. The pieces live beside this file; the page only puts them together.
Page {
    id: page
    objectName: "propertyDetailPage"
    // The screen's argument, a Property record, handed on to the state as it is.
    required property var property
    readonly property bool wide: width >= 768
    background: Rectangle { color: Theme.background }

    // The record is a C++ value from the models library, which the linter does not read.
    PropertyDetailPageState { id: pageState; property: page.property } // qmllint disable type

    PageShortcuts {
        active: pageState.onTop
        canFind: true
        canAdd: true
        canRefresh: true
        onFind: {
            list.positionViewAtBeginning()
            // The header is the list's own item (typed Item); its search field is ours.
            list.headerItem.searchField.input.forceActiveFocus(Qt.ShortcutFocusReason) // qmllint disable type
        }
        onAdd: pageState.openAddLessee()
        onRefresh: pageState._loadLessees()
        back: topBar.showBack
    }

    header: TopBar {
        id: topBar
        title: pageState.propertyName
        centerTitle: false
        // While a load runs, a small busy indicator stands in the icon's place.
        BarIconButton {
            objectName: "refreshButton"
            text: "Refresh"
            iconName: pageState.isRefreshing ? "" : "refresh"
            enabled: !pageState.isRefreshing
            onClicked: pageState._loadLessees()
            BusyIndicator {
                objectName: "refreshBusy"
                anchors.centerIn: parent
                width: 26
                height: 26
                padding: 0
                visible: pageState.isRefreshing
                running: visible
                Material.accent: Theme.barText
            }
        }
        BarIconButton {
            objectName: "propertyPaymentsButton"
            visible: pageState.hasLedger
            iconName: "receipt_long"
            text: "Payments"
            onClicked: pageState.openPropertyPayments()
        }
        BarIconButton {
            objectName: "exportCsvButton"
            iconName: "file_download"
            text: "Export CSV"
            // Exports the lessees as loaded: nothing before a load has succeeded.
            enabled: pageState.loadStatus.loaded && !pageState.csvExport.running
            opacity: enabled ? 1 : 0.5
            onClicked: saveDialog.openSuggested()
        }
        // Leftmost: the other actions keep their places.
        BarIconButton {
            objectName: "importCsvButton"
            iconName: "file_upload"
            text: "Import from CSV…"
            // An older server without the import: hidden, as it said.
            visible: pageState.csvImport.supported
            enabled: pageState.loadStatus.loaded
            opacity: enabled ? 1 : 0.5
            onClicked: openDialog.openFresh()
        }
    }

    ColumnLayout {
        objectName: "detailLoading"
        visible: pageState.isLoading
        anchors.centerIn: parent
        spacing: 16
        BusyIndicator { running: parent.visible; Layout.alignment: Qt.AlignHCenter }
        Label {
            text: "Loading property details..."
            color: Theme.muted
            Layout.alignment: Qt.AlignHCenter
        }
    }

    // A reload failed: the list from before stays, and says how old it is. Above the list, not
    // in it, so it shows wherever the list is scrolled.
    FailureBanner {
        id: refreshFailure
        objectName: "refreshFailureBanner"
        visible: pageState.loadStatus.loaded && pageState.loadStatus.failed
        anchors.top: parent.top
        anchors.topMargin: visible ? 12 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 2 * list.side
        height: visible ? implicitHeight : 0
        text: pageState.loadStatus.failureText
        busy: pageState.loadStatus.busy
        onRetry: pageState._loadLessees()
    }

    // The last import from this page, while it can be taken back.
    ImportUndoBanner {
        id: undoImport
        launcher: pageState.csvImport
        anchors.top: refreshFailure.bottom
        anchors.topMargin: visible ? 12 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 2 * list.side
        height: visible ? implicitHeight : 0
    }

    LesseeListView {
        id: list
        visible: !pageState.isLoading
        anchors.top: undoImport.bottom
        anchors.topMargin: refreshFailure.visible || undoImport.visible ? 4 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        detail: pageState
        endSpace: addButton.clearance
        onLesseeChosen: (row) => details.show(pageState._showLesseeDetails(row))
        onPaymentRequested: (row) => recordPayment.show(pageState.recordPaymentFor(row))

        // The header is a component that reaches the page's ids. A bound component would tell
        // the linter so, but Qt 6.4 then fails to create this page.
        // qmllint disable unqualified
        header: ColumnLayout {
            // For the Find shortcut, from outside this header.
            property alias searchField: search
            width: list.width
            spacing: 14

            Item { Layout.preferredHeight: 2 }

            PropertyHeader {
                objectName: "propertyHeaderCard"
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                symbol: pageState.typeSymbol
                name: pageState.propertyName
                type: pageState.propertyType
                line: pageState.renewalLine
                lineObjectName: "renewalLine"
            }

            // No list yet: what failed and Retry, in place of figures that would read as zero.
            FailureCard {
                objectName: "loadFailureCard"
                visible: !pageState.loadStatus.loaded
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                text: pageState.loadStatus.failureText
                busy: pageState.loadStatus.busy
                onRetry: pageState._loadLessees()
            }

            PropertyFigures {
                visible: pageState.loadStatus.loaded
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                detail: pageState
                wide: page.wide
            }

            RenewalSection {
                visible: pageState.loadStatus.loaded
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                detail: pageState
            }

            SearchField {
                id: search
                visible: pageState.loadStatus.loaded
                objectName: "lesseeSearchField"
                clearButtonName: "clearLesseeSearchButton"
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                hint: "Search lessees by name, unit, phone..."
                onSearched: (text) => pageState._onSearchChanged(text)
            }

            LesseesHeading {
                visible: pageState.loadStatus.loaded
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                detail: pageState
            }

            LesseesEmpty {
                visible: pageState.loadStatus.loaded && pageState.lessees.count === 0
                Layout.fillWidth: true
                Layout.leftMargin: list.side + 24
                Layout.rightMargin: list.side + 24
                Layout.topMargin: 16
                detail: pageState
                onClearSearchRequested: search.clear()
            }
            Item { Layout.preferredHeight: 0 }
        }
        // qmllint enable unqualified
    }

    FloatingButton {
        id: addButton
        objectName: "addLesseeButton"
        text: "Add Lessee"
        iconName: "person_add"
        onClicked: pageState.openAddLessee()
    }

    ImportOpenDialog {
        id: openDialog
        objectName: "importOpenDialog"
        overlay: page.Overlay.overlay
        startFolder: pageState.csvExport.folder
        onChosen: (file) => pageState.csvImport.openFile(file)
    }
    SaveFileDialog {
        id: saveDialog
        objectName: "csvSaveDialog"
        exporter: pageState.csvExport
        overlay: page.Overlay.overlay
    }

    LesseeDetailsDialog {
        id: details
        onEditRequested: (state) => pageState.editLessee(state)
        onRecordPaymentRequested: (state) => recordPayment.show(pageState.recordPaymentFromDetails(state))
        onPaymentsRequested: (state) => pageState.openPayments(state)
    }

    RecordPaymentDialog {
        id: recordPayment
    }
}
