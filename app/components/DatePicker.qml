import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// Picks one calendar day between two limits. Days are "yyyy-MM-dd" texts at its edges, so no
// time zone can move them. Opens on `initialDay` even when that lies before `firstDay` (a stored
// date that has passed); such days show but cannot be chosen. Keyboard: arrows move a day or a
// week, Page Up/Down a month, Shift+Page Up/Down a year, Enter confirms, Escape cancels.
Dialog {
    id: picker
    objectName: "datePicker"
    property string initialDay
    property string firstDay
    property string lastDay: "2100-01-01"
    // The day under the cursor, confirmed with OK or Enter.
    property date cursor: new Date()
    signal picked(string day)

    function parse(text) {
        const p = text.split("-")
        return new Date(Number(p[0]), Number(p[1]) - 1, Number(p[2]))
    }
    function iso(d) {
        const pad = (n) => (n < 10 ? "0" : "") + n
        return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate())
    }
    function selectable(d) {
        const t = iso(d)
        return t >= firstDay && t <= lastDay
    }
    function moveTo(d) {
        cursor = d
    }
    function moveDays(n) {
        moveTo(new Date(cursor.getFullYear(), cursor.getMonth(), cursor.getDate() + n))
    }
    function moveMonths(n) {
        // Keep the day where the target month has it, else its last day.
        const first = new Date(cursor.getFullYear(), cursor.getMonth() + n, 1)
        const last = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate()
        moveTo(new Date(first.getFullYear(), first.getMonth(), Math.min(cursor.getDate(), last)))
    }
    function confirm() {
        if (!selectable(cursor))
            return
        picked(iso(cursor))
        close()
    }
    function openOn(initial, first, last) {
        initialDay = initial
        firstDay = first
        lastDay = last
        cursor = parse(initial)
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 24 : 360, 360)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    background: Rectangle { radius: 16; color: Theme.card }
    Overlay.modal: Rectangle { color: Theme.scrim }
    onOpened: grid.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 8

        Label {
            objectName: "pickerSelectedText"
            Layout.fillWidth: true
            text: picker.cursor.toLocaleDateString(Qt.locale("en_US"), "dddd, MMMM d, yyyy")
            font.pixelSize: 18
            font.bold: true
            color: Theme.textOnSurface
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            IconButton {
                objectName: "previousYearButton"
                iconName: "keyboard_double_arrow_left"
                color: Theme.textOnSurface
                text: "Previous year"
                onClicked: picker.moveMonths(-12)
            }
            IconButton {
                objectName: "previousMonthButton"
                iconName: "chevron_left"
                color: Theme.textOnSurface
                text: "Previous month"
                onClicked: picker.moveMonths(-1)
            }
            Label {
                objectName: "pickerMonthTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: picker.cursor.toLocaleDateString(Qt.locale("en_US"), "MMMM yyyy")
                font.bold: true
                color: Theme.textOnSurface
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "nextMonthButton"
                iconName: "chevron_right"
                color: Theme.textOnSurface
                text: "Next month"
                onClicked: picker.moveMonths(1)
            }
            IconButton {
                objectName: "nextYearButton"
                iconName: "keyboard_double_arrow_right"
                color: Theme.textOnSurface
                text: "Next year"
                onClicked: picker.moveMonths(12)
            }
        }

        DayOfWeekRow {
            Layout.fillWidth: true
            // The linter of Qt 6.4 does not know the locale value type (here and in the grid).
            locale: grid.locale // qmllint disable type
            delegate: Text {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                color: Theme.muted
                font.pixelSize: 12
            }
        }

        MonthGrid {
            id: grid
            objectName: "pickerGrid"
            Layout.fillWidth: true
            // Six weeks of day cells.
            Layout.preferredHeight: 6 * 36 + 5 * spacing
            month: picker.cursor.getMonth()
            year: picker.cursor.getFullYear()
            locale: Qt.locale("en_US") // qmllint disable type
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Table
            Accessible.name: "Calendar, " + picker.cursor.toLocaleDateString(Qt.locale("en_US"), "MMMM d, yyyy")

            Keys.onPressed: (event) => {
                const shift = event.modifiers & Qt.ShiftModifier
                switch (event.key) {
                case Qt.Key_Left: picker.moveDays(-1); break
                case Qt.Key_Right: picker.moveDays(1); break
                case Qt.Key_Up: picker.moveDays(-7); break
                case Qt.Key_Down: picker.moveDays(7); break
                case Qt.Key_PageUp: picker.moveMonths(shift ? -12 : -1); break
                case Qt.Key_PageDown: picker.moveMonths(shift ? 12 : 1); break
                case Qt.Key_Return:
                case Qt.Key_Enter:
                case Qt.Key_Space: picker.confirm(); break
                default: return
                }
                event.accepted = true
            }

            // The day cells reach the picker's ids. A bound component would say so to the linter,
            // but MonthGrid of Qt 6.4 sets context properties on its cells, which a bound
            // component's context refuses.
            // qmllint disable unqualified
            delegate: Rectangle {
                id: dayCell
                required property var model
                readonly property bool inMonth: model.month === grid.month
                readonly property bool canPick: inMonth && picker.selectable(model.date)
                readonly property bool current: model.year === picker.cursor.getFullYear()
                                                && model.month === picker.cursor.getMonth()
                                                && model.day === picker.cursor.getDate()
                objectName: "day-" + picker.iso(model.date)
                implicitWidth: 36
                implicitHeight: 36
                radius: height / 2
                // Only a day that can be chosen is filled. The cursor on a day outside the limits
                // is a ring, so its digit (in the disabled tone) stays readable: a filled disc
                // in the outline colour hid it in the light theme. Today has a thin ring.
                color: current && canPick ? Theme.primary : "transparent"
                border.width: current ? (grid.activeFocus || !canPick ? 2 : 0)
                                      : model.today ? 1 : 0
                border.color: current ? (canPick ? Theme.textOnSurface : Theme.outline)
                                      : Theme.primary
                opacity: inMonth ? 1 : 0
                Text {
                    objectName: "dayText"
                    anchors.centerIn: parent
                    text: dayCell.model.day
                    font.pixelSize: 14
                    font.bold: dayCell.model.today
                    color: dayCell.current && dayCell.canPick ? Theme.textOnPrimary
                         : dayCell.canPick ? Theme.textOnSurface : Theme.disabledText
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: dayCell.canPick
                    onClicked: picker.moveTo(dayCell.model.date)
                    onDoubleClicked: picker.confirm()
                }
            }
            // qmllint enable unqualified
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "pickerCancelButton"
                text: "Cancel"
                filled: false
                implicitHeight: 40
                onClicked: picker.close()
            }
            AppButton {
                objectName: "pickerOkButton"
                text: "OK"
                implicitHeight: 40
                enabled: picker.selectable(picker.cursor)
                onClicked: picker.confirm()
            }
        }
    }
}
