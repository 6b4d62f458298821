import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// One property: type badge, name, type and period, amount per period, shortened address.
// A tap anywhere on the card opens it.
//
// In a list the card is as tall as its content (the name wraps freely). In the grid its height is
// given, and the name takes the lines the other three leave. A narrow card (the grid just above
// the one-column width) puts the badge and the arrow on a row of their own, so the four lines get
// the card's whole width instead of what a badge beside them leaves.
AbstractButton {
    id: card
    property string name
    property string symbol
    property string typeLine
    property string amountLine
    property string addressLine
    // "Arrears $1,800.00" when the property's lessees owe anything; hidden when empty.
    property string arrearsLine
    // "3 lessees", "2 overdue", "1 due soon" from servers that count them; each hidden when
    // empty (an older server: the card as it was).
    property string lesseesLine
    property string overdueLine
    property string dueSoonLine
    readonly property bool hasCounts: lesseesLine !== ""
    // True when the card's height is set from outside (a grid cell).
    property bool fixedHeight: false
    readonly property bool compact: width < 340
    signal open()

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: compact ? 12 : 14
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    onClicked: card.open()
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: {
        let parts = []
        for (const line of [lesseesLine, overdueLine, dueSoonLine, arrearsLine])
            if (line !== "")
                parts.push(line)
        return parts.join(", ")
    }
    Accessible.onPressAction: card.open()
    Keys.onReturnPressed: card.open()
    Keys.onEnterPressed: card.open()

    background: RaisedPanel {
        radius: 12
        Rectangle {
            // Tap and hover feedback, inside the rounded outline.
            anchors.fill: parent
            radius: parent.radius
            color: Theme.primary
            opacity: card.pressed ? 0.12 : card.hovered ? 0.05 : 0
        }
        FocusRing {
            shown: card.visualFocus
            controlRadius: 12
        }
    }

    // The type's emoji, drawn only while shown and at its own size, as a picture every card
    // shares (EmojiImages): as text, each card's layout decoded the colour glyph anew.
    component Badge: Rectangle {
        id: badge
        property string symbol
        property real diameter: 48
        objectName: "cardBadge"
        Layout.preferredWidth: diameter
        Layout.preferredHeight: diameter
        radius: width / 2
        color: Theme.badge
        Image {
            // The emoji at half the badge, in the screen's pixels; the square has a quarter more.
            readonly property int pixels: Math.round(badge.diameter / 2 * Screen.devicePixelRatio)
            anchors.centerIn: parent
            width: badge.diameter * 5 / 8
            height: width
            source: badge.visible && badge.symbol !== ""
                    ? "image://emoji/" + pixels + "/" + encodeURIComponent(badge.symbol) : ""
            Accessible.ignored: true
        }
    }
    // The counts on one line, wrapping between them when narrow.
    component Counts: Flow {
        id: counts
        property string lessees
        property string overdue
        property string dueSoon
        objectName: "cardCounts"
        spacing: 6
        Text {
            objectName: "cardLessees"
            text: counts.lessees
            font.pixelSize: 13
            color: Theme.textOnSurfaceVariant
        }
        Text {
            objectName: "cardOverdue"
            visible: counts.overdue !== ""
            text: "· " + counts.overdue
            font.pixelSize: 13
            font.bold: true
            color: Theme.figureRed
        }
        Text {
            objectName: "cardDueSoon"
            visible: counts.dueSoon !== ""
            text: "· " + counts.dueSoon
            font.pixelSize: 13
            font.bold: true
            color: Theme.figureOrange
        }
    }
    component Arrow: Icon {
        name: "arrow_forward_ios"
        size: 16
        color: Theme.muted
    }

    contentItem: GridLayout {
        columns: card.compact ? 1 : 3
        rowSpacing: 8
        columnSpacing: 14

        // Compact: the badge and the arrow above the lines. Made only for a compact card: most
        // cards never are, and a page of them is made before its first frame. The row reaches
        // the card by id: a bound component is refused by the Loader of Qt 6.4 (see HomePage).
        // qmllint disable unqualified
        Loader {
            active: card.compact
            visible: active
            Layout.fillWidth: true
            sourceComponent: RowLayout {
                Badge {
                    symbol: card.symbol
                    diameter: 40
                }
                // The room beside the badge holds the counts, so they cost the name no line.
                Counts {
                    visible: card.hasCounts
                    lessees: card.lesseesLine
                    overdue: card.overdueLine
                    dueSoon: card.dueSoonLine
                    // A flow's natural width is the width it is given: the layout's share instead.
                    Layout.preferredWidth: 10
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                Item { Layout.fillWidth: !card.hasCounts }
                Arrow {}
            }
        }
        // qmllint enable unqualified

        Badge {
            symbol: card.symbol
            visible: !card.compact
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            id: lines
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3
            // In a grid cell: as many name lines as the height leaves after the other three.
            readonly property real restHeight: typeLabel.implicitHeight + amountLabel.implicitHeight
                                               + addressLabel.implicitHeight + 3 * spacing
                                               + (arrearsLabel.visible ? arrearsLabel.implicitHeight + spacing : 0)
                                               + (countsLine.visible ? countsLine.implicitHeight + spacing : 0)
                                               + (card.compact ? 48 : 0)
            readonly property int nameLines: card.fixedHeight
                ? Math.max(1, Math.floor((card.availableHeight - restHeight)
                                         / Math.max(1, nameMetrics.height)))
                : 1000

            FontMetrics {
                id: nameMetrics
                font: nameLabel.font
            }
            Label {
                id: nameLabel
                objectName: "cardName"
                text: card.name
                font.pixelSize: 16
                font.bold: true
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
                maximumLineCount: lines.nameLines
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                id: typeLabel
                objectName: "cardType"
                text: card.typeLine
                font.pixelSize: 13
                color: Theme.textOnSurfaceVariant
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                id: amountLabel
                objectName: "cardAmount"
                text: card.amountLine
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.link
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Counts {
                id: countsLine
                visible: card.hasCounts && !card.compact
                lessees: card.lesseesLine
                overdue: card.overdueLine
                dueSoon: card.dueSoonLine
                Layout.preferredWidth: 10
                Layout.fillWidth: true
            }
            Label {
                id: arrearsLabel
                objectName: "cardArrears"
                visible: card.arrearsLine !== ""
                text: card.arrearsLine
                font.pixelSize: 13
                font.bold: true
                color: Theme.figureRed
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                id: addressLabel
                objectName: "cardAddress"
                text: card.addressLine
                font.pixelSize: 13
                color: Theme.muted
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Arrow {
            visible: !card.compact
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
