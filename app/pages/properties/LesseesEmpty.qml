import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// No lessee to show: none yet, or none matching the search.
ColumnLayout {
    id: empty
    required property PropertyDetailPageState detail
    readonly property bool searching: detail.searchQuery !== ""
    // The list is narrowed, by the search text or by a chart bar.
    readonly property bool filtering: searching || detail.timelineFilterText !== ""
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
        text: empty.filtering ? "No results found" : "No Lessees Added"
        font.pixelSize: 20
        font.bold: true
        color: Theme.textOnBackground
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    Label {
        text: empty.filtering ? "Try adjusting your search terms"
                              : "Add your first lessee to start tracking"
        color: Theme.muted
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    AppButton {
        objectName: "clearLesseeSearchEmptyButton"
        visible: empty.searching
        text: "Clear Search"
        implicitHeight: 44
        Layout.alignment: Qt.AlignHCenter
        onClicked: empty.clearSearchRequested()
    }
}
