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

    PortfolioBandState {
        id: summary
        onAttentionClosed: band.attentionClosed()
    }

    // One figure: its title, the value (scaled down to fit, never cut) and optional detail lines.
    // Those that open the attention list are buttons.
    component Figure: AbstractButton {
        id: figure
        property string title
        property string value
        property string iconName
        property color accent: Theme.primary
        property color valueColor: Theme.textOnSurface
        property string detail
        property var lines: []
        // 0 to 1: a bar under the value; below 0: none.
        property real ratio: -1
        property bool opens: false

        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 10
        Layout.minimumWidth: 0
        padding: 8
        hoverEnabled: opens
        focusPolicy: opens ? Qt.StrongFocus : Qt.NoFocus
        activeFocusOnTab: opens
        Accessible.role: opens ? Accessible.Button : Accessible.StaticText
        Accessible.name: title + ": " + value + (detail !== "" ? ", " + detail : "")
                         + (lines.length > 0 ? ", " + lines.join(", ") : "")
        Accessible.onPressAction: if (opens) figure.clicked()
        Keys.onReturnPressed: if (opens) figure.clicked()
        Keys.onEnterPressed: if (opens) figure.clicked()

        background: Rectangle {
            radius: 8
            color: Theme.alpha(figure.accent, figure.pressed ? 0.16 : figure.hovered ? 0.11 : 0.06)
            FocusRing {
                shown: figure.visualFocus
                controlRadius: 8
            }
        }

        contentItem: ColumnLayout {
            spacing: 2
            RowLayout {
                spacing: 4
                Layout.fillWidth: true
                Icon {
                    name: figure.iconName
                    size: 15
                    color: figure.accent
                    Layout.alignment: Qt.AlignTop
                }
                Text {
                    objectName: "figureTitle"
                    text: figure.title
                    color: Theme.textOnSurfaceVariant
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Icon {
                    visible: figure.opens
                    name: "chevron_right"
                    size: 16
                    color: Theme.textOnSurfaceVariant
                    Layout.alignment: Qt.AlignTop
                }
            }
            Text {
                objectName: "figureValue"
                text: figure.value
                color: figure.valueColor
                font.pixelSize: 20
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                elide: Text.ElideNone
                Layout.fillWidth: true
            }
            Rectangle {
                visible: figure.ratio >= 0
                Layout.fillWidth: true
                Layout.preferredHeight: 4
                Layout.topMargin: 2
                radius: 2
                color: Theme.alpha(figure.accent, 0.2)
                Rectangle {
                    width: parent.width * Math.max(0, figure.ratio)
                    height: parent.height
                    radius: 2
                    color: figure.accent
                }
            }
            Text {
                objectName: "figureDetail"
                visible: figure.detail !== ""
                text: figure.detail
                color: Theme.textOnSurfaceVariant
                font.pixelSize: 11
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: figure.lines
                delegate: Text {
                    required property string modelData
                    objectName: "figureLine"
                    text: modelData
                    color: Theme.textOnSurfaceVariant
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        GridLayout {
            id: rows
            // Every figure equally wide when all seven share one row.
            // (From the band's own width: the grid's would follow the rows' widths set from it.)
            readonly property real figureWidth: (content.width - 6 * columnSpacing) / 7
            visible: summary.loaded
            columns: band.oneRow ? 2 : 1
            columnSpacing: 8
            rowSpacing: 8
            Layout.fillWidth: true

            RowLayout {
                objectName: "bandCounts"
                spacing: 8
                Layout.fillWidth: !band.oneRow
                Layout.fillHeight: true
                Layout.preferredWidth: band.oneRow ? 4 * rows.figureWidth + 3 * spacing : -1
                Figure {
                    objectName: "bandProperties"
                    title: "Properties"
                    value: summary.propertiesText
                    iconName: "home_work"
                }
                Figure {
                    objectName: "bandLessees"
                    title: "Lessees"
                    value: summary.lesseesText
                    iconName: "people"
                }
                Figure {
                    objectName: "bandOverdue"
                    title: "Overdue"
                    value: summary.overdueText
                    iconName: "warning"
                    accent: Theme.figureRed
                    valueColor: summary.hasOverdue ? Theme.figureRed : Theme.textOnSurface
                    opens: true
                    onClicked: summary.openAttention()
                }
                Figure {
                    objectName: "bandDueSoon"
                    title: "Due within 7 days"
                    value: summary.dueSoonText
                    iconName: "schedule"
                    accent: Theme.figureOrange
                    opens: true
                    onClicked: summary.openAttention()
                }
            }
            RowLayout {
                objectName: "bandMoney"
                spacing: 8
                Layout.fillWidth: !band.oneRow
                Layout.fillHeight: true
                Layout.preferredWidth: band.oneRow ? 3 * rows.figureWidth + 2 * spacing : -1
                Figure {
                    objectName: "bandCollected"
                    title: "Collected this month"
                    value: summary.collectedText
                    detail: summary.expectedText
                    ratio: summary.collectionRatio
                    iconName: "account_balance_wallet"
                    accent: Theme.figureGreen
                }
                Figure {
                    objectName: "bandArrears"
                    title: "Arrears"
                    value: summary.arrearsText
                    lines: summary.arrearsAgeTexts
                    iconName: "money_off"
                    accent: summary.hasArrears ? Theme.figureRed : Theme.figureGreen
                    valueColor: summary.hasArrears ? Theme.figureRed : Theme.textOnSurface
                }
                Figure {
                    objectName: "bandCredit"
                    title: "Credit held"
                    value: summary.creditText
                    iconName: "savings"
                    accent: Theme.primary
                }
            }
        }

        // Small, so that a failed summary never pushes the list away.
        RowLayout {
            objectName: "bandFailure"
            visible: summary.failed
            spacing: 4
            Layout.fillWidth: true
            Icon {
                name: "cloud_off"
                size: 16
                color: Theme.textOnSurfaceVariant
            }
            Label {
                objectName: "bandFailureText"
                text: "Could not load the summary ·"
                color: Theme.textOnSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Layout.fillWidth: !retry.visible
                Accessible.role: Accessible.StaticText
                Accessible.name: "Could not load the summary"
            }
            LinkButton {
                id: retry
                objectName: "bandRetry"
                text: summary.busy ? "Trying…" : "Retry"
                enabled: !summary.busy
                implicitHeight: 28
                padding: 4
                onClicked: summary.reload()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
