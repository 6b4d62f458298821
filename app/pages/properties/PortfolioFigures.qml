pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// The portfolio band's figures and its failure line, made once the band first shows (see
// PortfolioBand): the counts and the money, side by side or the counts above the money.
ColumnLayout {
    id: figures
    required property PortfolioBandState summary
    required property PortfolioBand band
    readonly property bool oneRow: band.oneRow
    spacing: 6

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
        // Arrears by age: short labels beside their amounts.
        property var ageLabels: []
        property var ageAmounts: []
        // What a screen reader says after the value (the ages in full words).
        property string spokenDetail: detail
        // 0 to 1: a bar under the value; below 0: none.
        property real ratio: -1
        property bool opens: false

        padding: 8
        hoverEnabled: opens
        focusPolicy: opens ? Qt.StrongFocus : Qt.NoFocus
        activeFocusOnTab: opens
        Accessible.role: opens ? Accessible.Button : Accessible.StaticText
        Accessible.name: title + ": " + value + (spokenDetail !== "" ? ", " + spokenDetail : "")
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
                    // Narrow figures keep their room for the words.
                    visible: figure.availableWidth >= 90
                    name: figure.iconName
                    size: 15
                    color: figure.accent
                    Layout.alignment: Qt.AlignTop
                }
                Text {
                    objectName: "figureTitle"
                    text: figure.title
                    color: Theme.textOnSurfaceVariant
                    font.pixelSize: 11
                    // Whole words: "Properties" fits the narrowest figure (a 360 px window).
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "figureValue"
                    text: figure.value
                    color: figure.valueColor
                    font.pixelSize: 20
                    font.bold: true
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    elide: Text.ElideNone
                    Layout.fillWidth: true
                }
                Icon {
                    visible: figure.opens
                    name: "chevron_right"
                    size: 18
                    color: Theme.textOnSurfaceVariant
                }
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
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            // Each age beside its amount, or above it in a narrow figure.
            Repeater {
                model: figure.ageAmounts.length
                delegate: GridLayout {
                    id: age
                    required property int index
                    columns: figure.availableWidth >= 110 ? 2 : 1
                    columnSpacing: 6
                    rowSpacing: 0
                    Layout.fillWidth: true
                    Text {
                        text: figure.ageLabels[age.index] ?? ""
                        color: Theme.textOnSurfaceVariant
                        font.pixelSize: 11
                    }
                    Text {
                        objectName: "figureAge"
                        text: figure.ageAmounts[age.index] ?? ""
                        color: Theme.textOnSurface
                        font.pixelSize: 11
                        horizontalAlignment: age.columns === 2 ? Text.AlignRight : Text.AlignLeft
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        Layout.fillWidth: true
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    // The counts and the money: side by side when all seven fit one row (each figure as
    // wide as the others), else the counts above the money. Widths are set here, not left
    // to nested layouts, so that no figure's words decide another's width.
    Flow {
        id: rows
        readonly property real gap: 8
        // Whole pixels, so that rounding never pushes a row's last figure onto a line of
        // its own.
        readonly property real countWidth: Math.floor(figures.oneRow ? (width - 6 * gap) / 7
                                                                  : (width - 3 * gap) / 4)
        readonly property real moneyWidth: figures.oneRow ? countWidth
                                                       : Math.floor((width - 2 * gap) / 3)
        readonly property real countHeight: Math.max(properties.implicitHeight,
                                                     lessees.implicitHeight,
                                                     overdue.implicitHeight,
                                                     dueSoon.implicitHeight)
        readonly property real moneyHeight: Math.max(collected.implicitHeight,
                                                     arrears.implicitHeight,
                                                     credit.implicitHeight)
        readonly property real rowHeight: figures.oneRow ? Math.max(countHeight, moneyHeight)
                                                      : -1
        visible: figures.summary.loaded
        spacing: gap
        Layout.fillWidth: true

        Row {
            objectName: "bandCounts"
            spacing: rows.gap
            Figure {
                id: properties
                objectName: "bandProperties"
                width: rows.countWidth
                height: rows.rowHeight >= 0 ? rows.rowHeight : rows.countHeight
                title: "Properties"
                value: figures.summary.propertiesText
                iconName: "home_work"
            }
            Figure {
                id: lessees
                objectName: "bandLessees"
                width: rows.countWidth
                height: rows.rowHeight >= 0 ? rows.rowHeight : rows.countHeight
                title: "Lessees"
                value: figures.summary.lesseesText
                iconName: "people"
            }
            Figure {
                id: overdue
                objectName: "bandOverdue"
                width: rows.countWidth
                height: rows.rowHeight >= 0 ? rows.rowHeight : rows.countHeight
                title: "Overdue"
                value: figures.summary.overdueText
                iconName: "warning"
                accent: Theme.figureRed
                valueColor: figures.summary.hasOverdue ? Theme.figureRed : Theme.textOnSurface
                opens: true
                onClicked: figures.summary.openAttention()
            }
            Figure {
                id: dueSoon
                objectName: "bandDueSoon"
                width: rows.countWidth
                height: rows.rowHeight >= 0 ? rows.rowHeight : rows.countHeight
                title: "Due within 7 days"
                value: figures.summary.dueSoonText
                iconName: "schedule"
                accent: Theme.figureOrange
                opens: true
                onClicked: figures.summary.openAttention()
            }
        }
        Row {
            objectName: "bandMoney"
            spacing: rows.gap
            Figure {
                id: collected
                objectName: "bandCollected"
                width: rows.moneyWidth
                height: rows.rowHeight >= 0 ? rows.rowHeight : rows.moneyHeight
                title: "Collected this month"
                value: figures.summary.collectedText
                detail: figures.summary.expectedText
                ratio: figures.summary.collectionRatio
                iconName: "account_balance_wallet"
                accent: Theme.figureGreen
            }
            Figure {
                id: arrears
                objectName: "bandArrears"
                width: rows.moneyWidth
                height: rows.rowHeight >= 0 ? rows.rowHeight : rows.moneyHeight
                title: "Arrears"
                value: figures.summary.arrearsText
                ageLabels: ["1–30 d", "31–60 d", "60+ d"]
                ageAmounts: figures.summary.arrearsAgeAmounts
                spokenDetail: figures.summary.arrearsAgeSpoken
                iconName: "money_off"
                accent: figures.summary.hasArrears ? Theme.figureRed : Theme.figureGreen
                valueColor: figures.summary.hasArrears ? Theme.figureRed : Theme.textOnSurface
            }
            Figure {
                id: credit
                objectName: "bandCredit"
                width: rows.moneyWidth
                height: rows.rowHeight >= 0 ? rows.rowHeight : rows.moneyHeight
                title: "Credit held"
                value: figures.summary.creditText
                iconName: "savings"
                accent: Theme.primary
            }
        }
    }

    // Small, so that a failed summary never pushes the list away.
    RowLayout {
        objectName: "bandFailure"
        visible: figures.summary.failed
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
            text: figures.summary.busy ? "Trying…" : "Retry"
            enabled: !figures.summary.busy
            implicitHeight: 28
            padding: 4
            onClicked: figures.summary.reload()
        }
        Item { Layout.fillWidth: true }
    }
}
