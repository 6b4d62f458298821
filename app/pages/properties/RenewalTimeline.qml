pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// When the leases renew: an "Overdue" bar, then one bar per month for the next twelve, each
// split by status colour. A bar chosen by click, Enter or Space asks the page to filter the list
// by it. Plain rectangles: thirteen stacked bars need no path drawing, and the software renderer
// draws them as well as any GPU.
Control {
    id: chart
    objectName: "renewalTimeline"
    required property RenewalTimelineModel model
    // The bar the keyboard is on.
    property int currentIndex: 0
    signal barChosen(int index)

    readonly property real gap: 3
    readonly property int barCount: 13
    // Room for each bar; "Overdue" written out once the slots are wide enough for it.
    readonly property real slot: (bars.width - gap * (barCount - 1)) / barCount
    readonly property real barArea: 72

    focusPolicy: Qt.StrongFocus
    padding: width < 420 ? 10 : 14
    Accessible.role: Accessible.Chart
    Accessible.name: "Renewal timeline"
    Accessible.description: model.summary

    function choose(index) {
        chart.currentIndex = index
        chart.barChosen(index)
    }

    Keys.onLeftPressed: currentIndex = Math.max(0, currentIndex - 1)
    Keys.onRightPressed: currentIndex = Math.min(barCount - 1, currentIndex + 1)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Home) {
            currentIndex = 0
        } else if (event.key === Qt.Key_End) {
            currentIndex = barCount - 1
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                   || event.key === Qt.Key_Space) {
            choose(currentIndex)
        } else {
            return
        }
        event.accepted = true
    }

    background: RaisedPanel {
        radius: 12
        FocusRing { shown: chart.visualFocus; controlRadius: 12 }
    }

    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Label {
                text: "Renewals"
                color: Theme.textOnSurface
                font.pixelSize: 15
                font.bold: true
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            Repeater {
                model: [
                    { name: "Overdue", colour: Theme.figureRed },
                    { name: "Due soon", colour: Theme.figureOrange },
                    { name: "Current", colour: Theme.figureGreen }
                ]
                Row {
                    id: legendEntry
                    required property var modelData
                    spacing: 4
                    Accessible.ignored: true
                    Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        color: legendEntry.modelData.colour
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: legendEntry.modelData.name
                        color: Theme.muted
                        font.pixelSize: 11
                    }
                }
            }
        }

        Row {
            id: bars
            Layout.fillWidth: true
            spacing: chart.gap
            Repeater {
                model: chart.model
                delegate: Item {
                    id: bar
                    required property int index
                    required property string label
                    required property string year
                    required property int count
                    required property int overdue
                    required property int dueSoon
                    required property int current
                    required property string summary
                    required property bool selected
                    readonly property bool dimmed: chart.model.selectedIndex >= 0 && !selected
                    readonly property real fullHeight: count === 0 ? 0
                        : Math.max(4, chart.barArea * count / chart.model.maxCount)

                    objectName: "timelineBar"
                    width: chart.slot
                    height: chart.barArea + 50
                    Accessible.role: Accessible.Button
                    Accessible.name: summary
                    Accessible.onPressAction: chart.choose(index)

                    // The selected bar's band.
                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: -1
                        anchors.rightMargin: -1
                        radius: 6
                        color: Theme.alpha(Theme.primary, bar.selected ? 0.14 : 0)
                        FocusRing {
                            shown: chart.visualFocus && chart.currentIndex === bar.index
                            gap: 1
                            controlRadius: 6
                        }
                    }

                    Text {
                        objectName: "timelineCount"
                        visible: bar.count > 0
                        text: bar.count
                        color: Theme.textOnSurface
                        font.pixelSize: 11
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: chart.barArea - bar.fullHeight + 2
                        opacity: bar.dimmed ? 0.5 : 1
                    }

                    // Stacked from the baseline: current, due soon, overdue.
                    Column {
                        id: stack
                        width: Math.min(parent.width - 6, 28)
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 16 + chart.barArea - bar.fullHeight
                        opacity: bar.dimmed ? 0.4 : 1
                        Rectangle {
                            width: stack.width
                            height: bar.count ? bar.fullHeight * bar.overdue / bar.count : 0
                            color: Theme.figureRed
                        }
                        Rectangle {
                            width: stack.width
                            height: bar.count ? bar.fullHeight * bar.dueSoon / bar.count : 0
                            color: Theme.figureOrange
                        }
                        Rectangle {
                            width: stack.width
                            height: bar.count ? bar.fullHeight * bar.current / bar.count : 0
                            color: Theme.figureGreen
                        }
                    }
                    // The baseline, so an empty month still shows where its bar would be.
                    Rectangle {
                        width: stack.width
                        height: 2
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 16 + chart.barArea
                        color: Theme.alpha(Theme.outline, 0.35)
                    }

                    Text {
                        objectName: "timelineLabel"
                        y: 16 + chart.barArea + 5
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: bar.index === 0 && chart.slot < 44 ? "Late" : bar.label
                        color: bar.selected ? Theme.link : Theme.textOnSurfaceVariant
                        font.pixelSize: chart.slot < 26 ? 10 : 12
                        font.bold: bar.selected
                    }
                    Text {
                        visible: bar.year !== ""
                        y: 16 + chart.barArea + 19
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: bar.year
                        color: Theme.muted
                        font.pixelSize: chart.slot < 26 ? 9 : 11
                    }
                    TapHandler {
                        onTapped: {
                            chart.forceActiveFocus(Qt.MouseFocusReason)
                            chart.choose(bar.index)
                        }
                    }
                }
            }
        }
    }
}
