import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// The payments of one lessee, or of every lessee of a property, oldest first: each with its
// receipt number, the renewal date it left and the balance after it. Voided payments stay,
// struck through with their reason. Each row can be voided (with a reason) or its receipt saved.
Page {
    id: page
    objectName: "paymentsPage"
    // The screen's arguments, records handed on to the state as they are.
    required property var property
    required property var lessee
    background: Rectangle { color: Theme.background }

    // The records are C++ values from the models library, which the linter does not read.
    PaymentsPageState { id: pageState; property: page.property; lessee: page.lessee } // qmllint disable type

    PageShortcuts {
        active: pageState.onTop
        canRefresh: true
        onRefresh: pageState.load()
        back: topBar.showBack
    }

    header: TopBar {
        id: topBar
        title: "Payments: " + pageState.title
        centerTitle: false
        BarIconButton {
            objectName: "exportPaymentsButton"
            iconName: "file_download"
            text: "Export CSV"
            // The payments as loaded: nothing before a load has succeeded.
            enabled: pageState.loadStatus.loaded && !pageState.csvExport.running
            opacity: enabled ? 1 : 0.5
            onClicked: rangeDialog.openFresh()
        }
        BarIconButton {
            objectName: "refreshPaymentsButton"
            text: "Refresh"
            iconName: "refresh"
            enabled: !pageState.loadStatus.busy
            onClicked: pageState.load()
        }
    }

    BusyIndicator {
        objectName: "paymentsLoading"
        anchors.centerIn: parent
        running: pageState.isLoading
        visible: running
    }

    ListView {
        id: list
        objectName: "paymentList"
        readonly property real side: Math.max(16, (width - 960) / 2)
        anchors.fill: parent
        clip: true
        spacing: 10
        model: pageState.payments
        ScrollBar.vertical: ScrollBar {}

        // The header grows when the list arrives (the summary); a ListView keeps its first row
        // still and lets the header grow out of sight. Until the person scrolls, stay at the top.
        readonly property real headerHeight: headerItem ? headerItem.height : 0
        property bool keepTop: true
        onMovementStarted: keepTop = false
        onMovementEnded: keepTop = atYBeginning
        // (Qt 6.4's linter takes Qt.callLater for a property.)
        onHeaderHeightChanged: {
            if (keepTop)
                Qt.callLater(list.positionViewAtBeginning) // qmllint disable type
        }

        // The header, rows and footer reach the page's ids. Bound components would tell the
        // linter so, but Qt 6.4 then fails to create a list's header ("Component is not ready").
        // qmllint disable unqualified
        header: ColumnLayout {
            width: list.width
            spacing: 12
            Item { Layout.preferredHeight: 4 }
            FailureCard {
                objectName: "paymentsFailureCard"
                visible: pageState.loadStatus.failed
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                text: pageState.loadStatus.failureText
                busy: pageState.loadStatus.busy
                onRetry: pageState.load()
            }
            Label {
                objectName: "paymentsSummary"
                visible: pageState.loadStatus.loaded
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                text: pageState.summary
                color: Theme.textOnSurfaceVariant
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "paymentsEmpty"
                visible: pageState.loadStatus.loaded && list.count === 0
                Layout.fillWidth: true
                Layout.leftMargin: list.side
                Layout.rightMargin: list.side
                Layout.topMargin: 24
                horizontalAlignment: Text.AlignHCenter
                text: "No payments recorded yet"
                color: Theme.muted
                font.pixelSize: 16
                wrapMode: Text.Wrap
            }
            Item { Layout.preferredHeight: 0 }
        }

        delegate: Item {
            id: row
            required property int index
            required property string paidOn
            required property string amount
            required property string method
            required property string reference
            required property string receiptNumber
            required property string renewalAfter
            required property string balance
            required property string balanceKind
            required property bool voided
            required property string voidReason
            required property string lesseeName
            width: list.width
            implicitHeight: card.implicitHeight

            RaisedPanel {
                id: card
                objectName: "paymentRow"
                x: list.side
                width: parent.width - 2 * list.side
                implicitHeight: content.implicitHeight + 24
                radius: 12
                Accessible.role: Accessible.ListItem
                Accessible.name: (row.voided ? "Voided, " : "") + row.paidOn + ", " + row.amount + ", "
                                 + row.method + ", receipt " + row.receiptNumber

                ColumnLayout {
                    id: content
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 4

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            objectName: "paymentAmount"
                            Layout.fillWidth: true
                            text: row.amount
                            color: row.voided ? Theme.muted : Theme.textOnSurface
                            font.pixelSize: 17
                            font.bold: true
                            font.strikeout: row.voided
                            elide: Text.ElideRight
                        }
                        BalanceChip {
                            objectName: "paymentBalance"
                            visible: !row.voided && text !== ""
                            text: row.balance
                            kind: row.balanceKind
                        }
                    }
                    // The day paid, and on a property's page whose payment it is.
                    Text {
                        objectName: "paymentDate"
                        Layout.fillWidth: true
                        text: "Paid " + row.paidOn
                              + (!pageState.perLessee && row.lesseeName !== "" ? " by " + row.lesseeName : "")
                        color: Theme.textOnSurface
                        font.pixelSize: 14
                        font.strikeout: row.voided
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "paymentDetails"
                        Layout.fillWidth: true
                        text: row.method + (row.reference !== "" ? " \u00B7 " + row.reference : "")
                              + " \u00B7 Receipt " + row.receiptNumber
                              + " \u00B7 Renewal " + row.renewalAfter
                        color: Theme.textOnSurfaceVariant
                        font.pixelSize: 13
                        font.strikeout: row.voided
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "paymentVoidReason"
                        visible: row.voided
                        Layout.fillWidth: true
                        text: "Voided: " + row.voidReason
                        color: Theme.figureRed
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        Layout.fillWidth: true
                        Layout.leftMargin: -8
                        spacing: 4
                        LinkButton {
                            objectName: "saveReceiptButton"
                            text: "Save receipt as PDF"
                            onClicked: {
                                pageState.chooseReceipt(row.index)
                                receiptDialog.openSuggested()
                            }
                        }
                        LinkButton {
                            objectName: "voidPaymentButton"
                            visible: !row.voided
                            text: "Void\u2026"
                            color: Theme.figureRed
                            onClicked: voidDialog.openFor(row.index, row.amount, row.paidOn)
                        }
                    }
                }
            }
        }

        footer: Item { width: list.width; height: 24 }
        // qmllint enable unqualified
    }

    VoidPaymentDialog {
        id: voidDialog
        form: pageState
    }

    SaveFileDialog {
        id: receiptDialog
        objectName: "receiptSaveDialog"
        exporter: pageState.receiptExport
        overlay: page.Overlay.overlay
    }

    ExportRangeDialog {
        id: rangeDialog
        exporter: pageState.csvExport
        onConfirmed: saveDialog.openSuggested()
    }
    SaveFileDialog {
        id: saveDialog
        objectName: "csvSaveDialog"
        exporter: pageState.csvExport
        overlay: page.Overlay.overlay
    }
}
