import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Everyone overdue or due within seven days, across all properties, most urgent first. The list
// grows as the person scrolls; each row records a payment, calls or writes in place.
Page {
    id: page
    objectName: "attentionPage"
    background: Rectangle { color: Theme.background }

    AttentionPageState { id: pageState }

    PageShortcuts {
        active: pageState.onTop
        canRefresh: true
        onRefresh: pageState._load()
        back: topBar.showBack
    }

    header: TopBar {
        id: topBar
        title: "Needs attention"
        centerTitle: false
        BarIconButton {
            objectName: "refreshAttentionButton"
            text: "Refresh"
            iconName: "refresh"
            enabled: !pageState.loadStatus.busy
            onClicked: pageState._load()
        }
    }

    BusyIndicator {
        objectName: "attentionLoading"
        anchors.centerIn: parent
        running: !pageState.loadStatus.loaded && !pageState.loadStatus.failed
        visible: running
    }
    FailureCard {
        objectName: "attentionFailure"
        visible: !pageState.loadStatus.loaded && pageState.loadStatus.failed
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 400)
        text: pageState.loadStatus.failureText
        busy: pageState.loadStatus.busy
        onRetry: pageState._load()
    }

    ColumnLayout {
        anchors.fill: parent
        visible: pageState.loadStatus.loaded
        spacing: 0

        // A reload failed: the rows from before stay, and say how old they are.
        FailureBanner {
            objectName: "attentionRefreshFailure"
            visible: pageState.loadStatus.failed
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.bottomMargin: 0
            text: pageState.loadStatus.failureText
            busy: pageState.loadStatus.busy
            onRetry: pageState._load()
        }

        ListView {
            id: list
            objectName: "attentionList"
            readonly property real side: Math.max(12, (width - 960) / 2)
            visible: count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            topMargin: 12
            bottomMargin: 12
            model: pageState.lessees
            // Rows a little ahead of the view, so the next page is asked for before the end shows.
            cacheBuffer: 600
            ScrollBar.vertical: ScrollBar {}

            // The rows and the footer reach the page's ids; bound components fail in Qt 6.4's
            // lists ("Component is not ready").
            // qmllint disable unqualified
            delegate: Item {
                id: entry
                required property int index
                required property string name
                required property string initial
                required property string propertyName
                required property string unitInfo
                required property string daysText
                required property color statusColor
                required property color statusBackground
                required property string arrearsText
                required property string phone
                required property string email
                required property bool canRecordPayment
                width: list.width
                implicitHeight: card.implicitHeight
                AttentionRow {
                    id: card
                    objectName: "attentionRow"
                    x: list.side
                    width: parent.width - 2 * list.side
                    name: entry.name
                    initial: entry.initial
                    propertyName: entry.propertyName
                    unitInfo: entry.unitInfo
                    daysText: entry.daysText
                    statusColor: entry.statusColor
                    statusBackground: entry.statusBackground
                    arrearsText: entry.arrearsText
                    phone: entry.phone
                    email: entry.email
                    canRecordPayment: entry.canRecordPayment
                    onRecordPaymentRequested: pageState.recordPayment(entry.index)
                    onCallRequested: pageState.call(entry.index)
                    onEmailRequested: pageState.email(entry.index)
                }
            }

            footer: Item {
                width: list.width
                implicitHeight: more.implicitHeight + 24
                ColumnLayout {
                    id: more
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 24, 420)
                    BusyIndicator {
                        objectName: "attentionLoadingMore"
                        visible: pageState.loadingMore
                        running: visible
                        implicitWidth: 32
                        implicitHeight: 32
                        Layout.alignment: Qt.AlignHCenter
                    }
                    RowLayout {
                        visible: pageState.moreFailureText !== ""
                        Layout.alignment: Qt.AlignHCenter
                        Label {
                            objectName: "attentionMoreFailure"
                            text: pageState.moreFailureText
                            color: Theme.textOnSurfaceVariant
                            wrapMode: Text.Wrap
                            Layout.maximumWidth: more.width - moreRetry.width - 8
                            Accessible.role: Accessible.AlertMessage
                            Accessible.name: text
                        }
                        LinkButton {
                            id: moreRetry
                            objectName: "attentionMoreRetry"
                            text: "Retry"
                            onClicked: pageState.loadMore()
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }

        // Nobody overdue or due soon.
        ColumnLayout {
            objectName: "attentionEmpty"
            visible: list.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            Item { Layout.fillHeight: true }
            Icon {
                name: "task_alt"
                size: 56
                color: Theme.figureGreen
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "attentionEmptyTitle"
                text: pageState.supported ? "Nobody needs attention."
                                          : "This server does not list who needs attention."
                font.pixelSize: 20
                font.bold: true
                color: Theme.textOnBackground
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "attentionEmptyLine"
                visible: pageState.supported
                text: "All rents are current."
                font.pixelSize: 15
                color: Theme.muted
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillHeight: true; Layout.preferredHeight: 80 }
        }
    }

    RecordPaymentDialog {
        id: recordPayment
    }
    Connections {
        target: pageState
        function onRecordPaymentReady(form) { recordPayment.show(form) }
    }
}
