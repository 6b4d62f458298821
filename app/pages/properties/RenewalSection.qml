import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// The renewal chart and, while one of its bars narrows the list, a line that says which and the
// way back.
ColumnLayout {
    id: section
    required property PropertyDetailPageState detail

    spacing: 14

    RenewalTimeline {
        Layout.fillWidth: true
        model: section.detail.timeline
        onBarChosen: (index) => section.detail.selectTimelineBar(index)
    }

    RowLayout {
        objectName: "timelineFilter"
        visible: section.detail.timelineFilterText !== ""
        Layout.fillWidth: true
        spacing: 8
        Icon { name: "filter_list"; size: 20; color: Theme.link }
        Label {
            objectName: "timelineFilterLabel"
            Layout.fillWidth: true
            text: section.detail.timelineFilterText
            color: Theme.textOnBackground
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        LinkButton {
            objectName: "clearTimelineFilterButton"
            text: "Clear"
            onClicked: section.detail.clearTimelineFilter()
        }
    }
}
