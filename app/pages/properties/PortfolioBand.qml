pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// The whole portfolio at a glance, above the home page's list: the counts, who is overdue or due
// within seven days (each opens the attention list), this month's collections against what
// falls due, arrears by age and credit held. Wide windows show one row; narrower ones two, the
// counts above the money, and a figure shrinks to fit rather than lose digits. The band appears
// when its answer comes and never holds up the list; a server without the summary gets none.
RaisedPanel {
    id: band
    objectName: "portfolioBand"
    // The server keeps the summary and the attention list.
    readonly property bool available: summary.supported
    readonly property bool oneRow: width >= 960
    signal attentionClosed()

    function reload() { summary.reload() }
    function openAttention() { summary.openAttention() }

    visible: summary.supported && (summary.loaded || summary.failed)
    implicitHeight: content.implicitHeight + 20
    radius: 12
    // Nothing of it shows before its answer, which comes after the list's: its figures are made
    // the first time it shows, not with the page, whose first frame waits for what the page makes.
    onVisibleChanged: if (visible && !content.item)
                          content.setSource(Qt.resolvedUrl("PortfolioFigures.qml"),
                                            { summary: summary, band: band })

    PortfolioBandState {
        id: summary
        onAttentionClosed: band.attentionClosed()
    }

    // A file of its own: the Loader of Qt 6.4 refuses an inline component bound to this one.
    Loader {
        id: content
        anchors.fill: parent
        anchors.margins: 10
    }
}
