import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// No lessee to show: none yet, none matching the search, or none in the chart's chosen bar.
ColumnLayout {
    id: empty
    required property PropertyDetailPageState detail
    readonly property bool searching: detail.searchQuery !== ""
    readonly property bool barChosen: detail.timelineFilterText !== ""
    // The list is narrowed, by the search text or by a chart bar.
    readonly property bool filtering: searching || barChosen
    signal clearSearchRequested()

    objectName: "lesseesEmpty"
    spacing: 10

    Image {
        source: empty.filtering ? "../../assets/no_search.png" : "../../assets/empty.png"
        sourceSize.width: 400
        Layout.preferredWidth: 200
        Layout.preferredHeight: 200
        fillMode: Image.PreserveAspectFit
        Layout.alignment: Qt.AlignHCenter
        Accessible.ignored: true
    }
    Label {
        objectName: "lesseesEmptyTitle"
        text: empty.detail.emptyTitle
        font.pixelSize: 20
        font.bold: true
        color: Theme.textOnBackground
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    Label {
        objectName: "lesseesEmptyLine"
        text: empty.detail.emptyLine
        color: Theme.muted
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: 12
        AppButton {
            objectName: "clearLesseeSearchEmptyButton"
            visible: empty.searching
            text: "Clear Search"
            implicitHeight: 44
            onClicked: empty.clearSearchRequested()
        }
        // Ends the chart's filter: every month again.
        AppButton {
            objectName: "showAllLesseesButton"
            visible: empty.barChosen
            text: "Show all"
            implicitHeight: 44
            onClicked: empty.detail.clearTimelineFilter()
        }
    }
}
