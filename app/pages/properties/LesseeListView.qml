import QtQuick
import QtQuick.Controls
import Domivo

// A property's lessees as cards under a header the page composes. The content column is the
// full width on narrow windows and at most 960 wide on large ones (`side` is its margin).
ListView {
    id: list
    required property PropertyDetailPageState detail
    readonly property real side: Math.max(16, (width - 960) / 2)
    // Room under the last card for the page's floating button (its clearance).
    property real endSpace: 96
    signal lesseeChosen(int row)
    signal paymentRequested(int row)

    // The header changes height as the page fills (the figures and the chart arrive with the
    // first list, in place of a failure). A ListView keeps its first card still and lets the
    // header grow upwards, out of sight; until the person scrolls away, the page stays at its
    // top instead.
    readonly property real headerHeight: headerItem ? headerItem.height : 0
    property bool keepTop: true
    onMovementStarted: keepTop = false
    onMovementEnded: keepTop = atYBeginning
    // (Qt 6.4's linter takes Qt.callLater for a property.)
    onHeaderHeightChanged: {
        if (keepTop)
            Qt.callLater(list.positionViewAtBeginning) // qmllint disable type
    }

    objectName: "lesseeList"
    clip: true
    model: detail.lessees
    spacing: 10
    ScrollBar.vertical: ScrollBar {}

    // The delegate and footer reach this view by its id. Bound components would tell the linter
    // so, but Qt 6.4 then fails to create them ("Component is not ready").
    // qmllint disable unqualified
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
        required property string balanceChip
        required property string balanceKind
        required property bool canRecordPayment
        width: list.width
        implicitHeight: card.implicitHeight
        LesseeCard {
            id: card
            objectName: "lesseeCard"
            x: list.side
            width: parent.width - 2 * list.side
            text: lesseeRow.name
            initial: lesseeRow.initial
            unitInfo: lesseeRow.unitInfo
            dueChip: lesseeRow.dueChip
            renewChip: lesseeRow.renewChip
            statusText: lesseeRow.statusText
            statusColor: lesseeRow.statusColor
            statusBackground: lesseeRow.statusBackground
            daysLeftChip: lesseeRow.daysLeftChip
            balanceChip: lesseeRow.balanceChip
            balanceKind: lesseeRow.balanceKind
            canRecordPayment: lesseeRow.canRecordPayment
            onClicked: list.lesseeChosen(lesseeRow.index)
            onRecordPaymentRequested: list.paymentRequested(lesseeRow.index)
        }
    }

    footer: Item {
        width: list.width
        height: list.endSpace
    }
    // qmllint enable unqualified
}
