import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Domivo

// One property: its header, four figures, the searchable list of its lessees.
Page {
    id: page
    objectName: "propertyDetailPage"
    // The screen's argument, a Property record, handed on to the state as it is.
    required property var property
    readonly property bool wide: width >= 768
    readonly property bool searching: pageState.searchQuery !== ""
    // The list is narrowed, by the search text or by a chart bar.
    readonly property bool filtering: searching || pageState.timelineFilterText !== ""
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
            objectName: "exportCsvButton"
            iconName: "file_download"
            text: "Export CSV"
            // Exports the lessees as loaded: none to export before the first load.
            enabled: !pageState.isLoading
            opacity: enabled ? 1 : 0.5
            onClicked: saveDialog.openSuggested()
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

    ListView {
        id: list
        objectName: "lesseeList"
        visible: !pageState.isLoading
        anchors.fill: parent
        clip: true
        model: pageState.lessees
        spacing: 10
        // The content column: full width on narrow windows, at most 960 wide on large ones.
        readonly property real side: Math.max(16, (width - 960) / 2)
        ScrollBar.vertical: ScrollBar {}

        // The list's header, cards and footer are components that reach the page's ids. Bound
        // components would tell the linter so, but Qt 6.4 then fails to create this page.
        // qmllint disable unqualified
        header: ColumnLayout {
            // For the Find shortcut, from outside this delegate.
            property alias searchField: search
            width: list.width
            spacing: 14

            Item { Layout.preferredHeight: 2 }

            // The property: its symbol, name, type and renewal.
            RaisedPanel {
                objectName: "propertyHeaderCard"
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                implicitHeight: headerRow.implicitHeight + 32
                radius: 14
                RowLayout {
                    id: headerRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 14
                    Rectangle {
                        Layout.preferredWidth: 56
                        Layout.preferredHeight: 56
                        Layout.alignment: Qt.AlignTop
                        radius: 12
                        color: Theme.alpha(Theme.primary, 0.12)
                        Text {
                            anchors.centerIn: parent
                            text: pageState.typeSymbol
                            font.pixelSize: 28
                            Accessible.ignored: true
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: pageState.propertyName
                            font.pixelSize: 20
                            font.bold: true
                            color: Theme.textOnSurface
                            wrapMode: Text.Wrap
                        }
                        Label {
                            Layout.fillWidth: true
                            text: pageState.propertyType
                            color: Theme.muted
                            wrapMode: Text.Wrap
                        }
                        Label {
                            objectName: "renewalLine"
                            Layout.fillWidth: true
                            text: pageState.renewalLine
                            color: Theme.primary
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            GridLayout {
                objectName: "statCards"
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                columns: page.wide ? 4 : 2
                columnSpacing: 10
                rowSpacing: 10
                StatCard {
                    objectName: "totalLesseesCard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 100
                    title: "Total Lessees"
                    value: pageState.totalLessees
                    iconName: "people"
                    accent: Theme.primary
                }
                StatCard {
                    objectName: "revenueCard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 100
                    title: pageState.revenueTitle
                    value: pageState.revenueText
                    iconName: "payments"
                    accent: Theme.figureGreen
                }
                StatCard {
                    objectName: "dueSoonCard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 100
                    title: "Due Soon"
                    value: pageState.dueSoonCount
                    iconName: "schedule"
                    accent: Theme.figureOrange
                }
                StatCard {
                    objectName: "overdueCard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 100
                    title: "Overdue"
                    value: pageState.overdueCount
                    iconName: "warning"
                    accent: Theme.figureRed
                }
            }

            RenewalTimeline {
                id: timeline
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                model: pageState.timeline
                onBarChosen: (index) => pageState.selectTimelineBar(index)
            }

            // The chart's selection narrows the list: say so, and offer the way back.
            RowLayout {
                objectName: "timelineFilter"
                visible: pageState.timelineFilterText !== ""
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                spacing: 8
                Icon { name: "filter_list"; size: 20; color: Theme.link }
                Label {
                    objectName: "timelineFilterLabel"
                    Layout.fillWidth: true
                    text: pageState.timelineFilterText
                    color: Theme.textOnBackground
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                LinkButton {
                    objectName: "clearTimelineFilterButton"
                    text: "Clear"
                    onClicked: pageState.clearTimelineFilter()
                }
            }

            FormField {
                id: search
                objectName: "lesseeSearchField"
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                hint: "Search lessees by name, unit, phone..."
                iconName: "search"
                input.onTextChanged: pageState._onSearchChanged(input.text)
                IconButton {
                    objectName: "clearLesseeSearchButton"
                    visible: pageState.searchQuery !== ""
                    iconName: "clear"
                    text: "Clear search"
                    onClicked: search.text = ""
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                Label {
                    objectName: "lesseesLine"
                    Layout.fillWidth: true
                    text: "Lessees (" + pageState.lessees.count + ")"
                    font.pixelSize: 18
                    font.bold: true
                    color: Theme.textOnBackground
                }
                Rectangle {
                    objectName: "overdueBadge"
                    visible: pageState.overdueCount > 0
                    radius: height / 2
                    color: Theme.accentRed
                    implicitHeight: 28
                    implicitWidth: badgeRow.implicitWidth + 20
                    Accessible.role: Accessible.StaticText
                    Accessible.name: badgeText.text
                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 4
                        Icon { name: "error"; size: 16; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            id: badgeText
                            text: pageState.overdueCount + " OVERDUE"
                            color: "white"
                            font.pixelSize: 12
                            font.bold: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }

            // No lessee to show: none yet, or none matching the search.
            ColumnLayout {
                objectName: "lesseesEmpty"
                visible: pageState.lessees.count === 0
                Layout.fillWidth: true
                Layout.leftMargin: list.side + 24
                Layout.rightMargin: list.side + 24
                Layout.topMargin: 16
                spacing: 10
                Image {
                    source: page.filtering ? "../../assets/no_search.png" : "../../assets/empty.png"
                    sourceSize.width: 400
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 200
                    fillMode: Image.PreserveAspectFit
                    Layout.alignment: Qt.AlignHCenter
                    Accessible.ignored: true
                }
                Label {
                    objectName: "lesseesEmptyTitle"
                    text: page.filtering ? "No results found" : "No Lessees Added"
                    font.pixelSize: 20
                    font.bold: true
                    color: Theme.textOnBackground
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                Label {
                    text: page.filtering ? "Try adjusting your search terms"
                                         : "Add your first lessee to start tracking"
                    color: Theme.muted
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                AppButton {
                    objectName: "clearLesseeSearchEmptyButton"
                    visible: page.searching
                    text: "Clear Search"
                    implicitHeight: 44
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: search.text = ""
                }
            }
            Item { Layout.preferredHeight: 0 }
        }

        delegate: Item {
            id: lesseeRow
            required property int index
            required property string name
            required property string initial
            required property string unitInfo
            required property string dueChip
            required property string renewChip
            required property string statusText
            required property color statusColor
            required property color statusBackground
            required property string daysLeftChip
            width: list.width
            implicitHeight: card.implicitHeight
            LesseeCard {
                id: card
                objectName: "lesseeCard"
                x: list.side
                width: parent.width - 2 * list.side
                text: lesseeRow.name
                initial: parent.initial
                unitInfo: parent.unitInfo
                dueChip: parent.dueChip
                renewChip: parent.renewChip
                statusText: parent.statusText
                statusColor: parent.statusColor
                statusBackground: parent.statusBackground
                daysLeftChip: parent.daysLeftChip
                onClicked: details.show(pageState._showLesseeDetails(lesseeRow.index))
            }
        }

        // Room below the last card, so the floating button never covers it.
        footer: Item { width: list.width; height: 96 }
        // qmllint enable unqualified
    }

    FloatingButton {
        objectName: "addLesseeButton"
        text: "Add Lessee"
        iconName: "person_add"
        onClicked: pageState.openAddLessee()
    }

    CsvSaveDialog {
        id: saveDialog
        objectName: "csvSaveDialog"
        exporter: pageState.csvExport
        overlay: page.Overlay.overlay
    }

    LesseeDetailsDialog {
        id: details
        onEditRequested: (state) => pageState.editLessee(state)
    }
}
