pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// The preview of a CSV import: what the file holds and what would become of each row, the
// columns' fields and the choices that change it, and the one button that sends it.
Page {
    id: page
    objectName: "importPreviewPage"
    // The screen's arguments: the chosen file, and the property (none: the whole portfolio).
    required property url file
    required property var property
    readonly property bool wide: width > 700
    background: Rectangle { color: Theme.background }

    // The record is a C++ value from the models library, which the linter does not read.
    ImportPreviewState { id: pageState; file: page.file; property: page.property } // qmllint disable type

    PageShortcuts {
        active: pageState.onTop
        back: true
    }

    header: TopBar {
        title: pageState.fileName !== "" ? "Import " + pageState.fileName : "Import from CSV"
        centerTitle: false
    }

    // Reading (and the first check): how far, then what it is doing.
    ColumnLayout {
        objectName: "importReading"
        visible: !pageState.ready && pageState.refusal === ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 12
        Label {
            objectName: "importWorkText"
            text: pageState.workText !== "" ? pageState.workText + "…" : "Loading your records…"
            color: Theme.textOnBackground
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
        ProgressBar {
            objectName: "importReadProgress"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: Math.max(0, pageState.workProgress)
            indeterminate: pageState.workProgress < 0
            Accessible.name: "Reading the file"
        }
    }

    // The file will not import at all: why, and back to choose another.
    FailureCard {
        objectName: "importRefusal"
        visible: pageState.refusal !== ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        text: pageState.refusal
        retryText: "Choose another file"
        retryName: "importBackButton"
        onRetry: App.navigator.pop()
    }

    ColumnLayout {
        anchors.fill: parent
        visible: pageState.ready
        spacing: 0

        // A re-check or the import under way.
        ProgressBar {
            objectName: "importBusyBar"
            Layout.fillWidth: true
            indeterminate: true
            opacity: pageState.working || pageState.importing ? 1 : 0
            Accessible.name: pageState.importing ? "Importing" : "Checking the rows"
        }

        ScrollView {
            id: options
            objectName: "importOptions"
            Layout.fillWidth: true
            // The options take what they need, up to half the page (less on a narrow one, whose
            // buttons stand one above the other); the table has the rest.
            Layout.preferredHeight: Math.min(optionsColumn.implicitHeight + 24,
                                             page.height * (page.width < 520 ? 0.42 : 0.5))
            contentWidth: availableWidth
            clip: true
            // Shown while there is more below, so a narrow window's column choices are not missed.
            ScrollBar.vertical.policy: contentHeight > height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

            ColumnLayout {
                id: optionsColumn
                x: 12
                y: 12
                width: options.availableWidth - 24
                spacing: 12

                Label {
                    objectName: "importSummary"
                    text: pageState.summary
                    font.pixelSize: 18
                    font.bold: true
                    color: Theme.textOnBackground
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                FailureBanner {
                    objectName: "importFailure"
                    visible: pageState.failure !== ""
                    Layout.fillWidth: true
                    text: pageState.failure
                    canRetry: pageState.canRetry
                    busy: pageState.importing
                    onRetry: pageState.retry()
                }

                // Notices: how the file was read, and what the mapping lacks.
                Repeater {
                    model: [
                        { name: "importEncodingNotice", text: pageState.encodingNotice },
                        { name: "importMissingNotice", text: pageState.missingText }
                    ]
                    delegate: Rectangle {
                        id: notice
                        required property var modelData
                        objectName: modelData.name
                        visible: modelData.text !== ""
                        Layout.fillWidth: true
                        implicitHeight: noticeText.implicitHeight + 16
                        radius: 10
                        color: Theme.alpha(Theme.notice, Theme.dark ? 0.18 : 0.12)
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 8
                            spacing: 8
                            Icon { name: "info"; size: 20; color: Theme.textOnBackground }
                            Label {
                                id: noticeText
                                text: notice.modelData.text
                                color: Theme.textOnBackground
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                                Accessible.name: text
                            }
                        }
                    }
                }

                // Asked once, when every date of the file reads both ways; stays to be changed.
                Rectangle {
                    objectName: "dayOrderQuestion"
                    visible: pageState.dayOrderAsked
                    Layout.fillWidth: true
                    implicitHeight: question.implicitHeight + 24
                    radius: 10
                    color: pageState.dayOrder === 0 ? Theme.alpha(Theme.error, Theme.dark ? 0.16 : 0.08)
                                                    : Theme.alpha(Theme.primary, Theme.dark ? 0.16 : 0.06)
                    border.width: 1
                    border.color: pageState.dayOrder === 0 ? Theme.alpha(Theme.error, 0.45)
                                                           : Theme.restingOutline
                    ColumnLayout {
                        id: question
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 8
                        Label {
                            objectName: "dayOrderText"
                            text: pageState.dayOrder === 0
                                  ? "Every date in this file can be read two ways. Which comes first?"
                                  : "The dates in this file are read as:"
                            color: Theme.textOnBackground
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Accessible.name: text
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            AppButton {
                                objectName: "dayFirstButton"
                                text: "Day first (31/01/2026)"
                                filled: pageState.dayOrder === 1
                                onClicked: pageState.setDayOrder(1)
                            }
                            AppButton {
                                objectName: "monthFirstButton"
                                text: "Month first (01/31/2026)"
                                filled: pageState.dayOrder === 2
                                onClicked: pageState.setDayOrder(2)
                            }
                        }
                    }
                }

                GridLayout {
                    Layout.fillWidth: true
                    columns: page.wide ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 12
                    ChoiceField {
                        objectName: "separatorField"
                        Layout.fillWidth: true
                        label: "Separator"
                        iconName: "view_column"
                        optionPrefix: "separatorOption"
                        model: pageState.separatorChoices
                        currentIndex: pageState.separatorIndex
                        onActivated: (index) => pageState.setSeparator(index)
                    }
                    ChoiceField {
                        objectName: "duplicatesField"
                        visible: pageState.duplicateCount > 0
                        Layout.fillWidth: true
                        label: "Duplicates"
                        iconName: "content_copy"
                        optionPrefix: "duplicatesOption"
                        model: ["Skip duplicates", "Update duplicates"]
                        currentIndex: pageState.updateDuplicates ? 1 : 0
                        onActivated: (index) => pageState.updateDuplicates = index === 1
                    }
                }

                Label {
                    text: "Columns"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.textOnBackground
                    Layout.topMargin: 4
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                // Each column of the file, named by its heading, with the field it fills.
                GridLayout {
                    objectName: "columnFields"
                    Layout.fillWidth: true
                    columns: Math.max(1, Math.floor((width + 12) / 252))
                    columnSpacing: 12
                    rowSpacing: 12
                    Repeater {
                        model: pageState.columns
                        delegate: ChoiceField {
                            required property int index
                            required property string modelData
                            objectName: "columnField" + index
                            // Equal columns: the same preferred width, each filling its share.
                            Layout.preferredWidth: 240
                            Layout.fillWidth: true
                            label: modelData !== "" ? modelData : "Column " + (index + 1)
                            iconName: "table_chart"
                            optionPrefix: "columnField" + index + "Option"
                            model: pageState.fieldChoices
                            currentIndex: pageState.columnFields[index] ?? 0
                            onActivated: (choice) => pageState.setColumnField(index, choice)
                        }
                    }
                }
            }
        }

        // Every row of the file with what becomes of it; only the rows in view are drawn.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 4
            radius: 8
            color: Theme.card
            border.width: 1
            border.color: Theme.restingOutline
            clip: true

            HorizontalHeaderView {
                id: headerView
                objectName: "importTableHeader"
                anchors.left: table.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 1
                syncView: table
                clip: true
                delegate: Rectangle {
                    required property string display
                    implicitHeight: 40
                    color: Theme.surfaceContainer
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        text: parent.display
                        color: Theme.textOnSurface
                        font.pixelSize: 13
                        font.bold: true
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            TableView {
                id: table
                objectName: "importTable"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: headerView.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 1
                clip: true
                model: pageState.rows
                boundsBehavior: Flickable.StopAtBounds
                // Fixed sizes: nothing is measured while scrolling.
                // The reason column gives way on a narrow window, so the file's own columns show.
                readonly property int statusWidth: page.width < 520 ? 150 : 280
                onStatusWidthChanged: forceLayout()
                columnWidthProvider: (column) => column === 0 ? 56 : column === 1 ? statusWidth : 170
                rowHeightProvider: () => 44
                ScrollBar.vertical: ScrollBar {}
                ScrollBar.horizontal: ScrollBar {}
                Accessible.role: Accessible.Table
                Accessible.name: "Rows of the file"
                delegate: Rectangle {
                    id: cell
                    required property string display
                    required property string rowState
                    required property bool leading
                    required property int column
                    color: rowState === "problem" ? Theme.alpha(Theme.error, Theme.dark ? 0.18 : 0.10)
                         : rowState === "duplicate" ? Theme.alpha(Theme.notice, Theme.dark ? 0.18 : 0.14)
                         : "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.alpha(Theme.outline, 0.25)
                    }
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        text: cell.display
                        color: cell.column === 1 && cell.rowState === "problem" ? Theme.error
                             : cell.leading ? Theme.textOnSurfaceVariant : Theme.textOnSurface
                        font.pixelSize: 13
                        wrapMode: cell.column === 1 ? Text.Wrap : Text.NoWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        // The choice that sends: what it will import, and the rows that will not.
        GridLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            columns: page.width < 520 ? 1 : 3
            columnSpacing: 8
            rowSpacing: 8
            AppButton {
                objectName: "saveProblemsButton"
                text: "Save problem rows…"
                filled: false
                enabled: pageState.problemCount > 0 && !pageState.working
                Layout.fillWidth: page.width < 520
                onClicked: saveDialog.openSuggested()
            }
            Item { Layout.fillWidth: true; visible: page.width >= 520 }
            BusyButton {
                id: importButton
                buttonName: "importButton"
                busyName: "importBusy"
                text: pageState.importText
                busyText: "Importing"
                busy: pageState.importing
                enabled: pageState.canImport || pageState.importing
                Layout.fillWidth: page.width < 520
                onClicked: pageState._import()
            }
        }
    }

    SaveFileDialog {
        id: saveDialog
        objectName: "problemsSaveDialog"
        exporter: pageState.problemsExport
        overlay: page.Overlay.overlay
    }
}
