import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Domivo

// A new lessee for one property: the shared lessee form under a card about the property.
Page {
    id: page
    objectName: "addLesseePage"
    // The screen's argument, a Property record, handed on to the state as it is.
    required property var property
    background: Rectangle { color: Theme.background }
    header: TopBar { id: topBar; title: form.title; centerTitle: false }

    // The record is a C++ value from the models library, which the linter does not read.
    AddLesseePageState { id: form; property: page.property } // qmllint disable type

    PageShortcuts {
        active: form.onTop
        back: topBar.showBack
    }

    LesseeForm {
        anchors.fill: parent
        form: form
        header: RaisedPanel {
            objectName: "lesseePropertyCard"
            Layout.fillWidth: true
            implicitHeight: propertyRow.implicitHeight + 28
            radius: 14
            RowLayout {
                id: propertyRow
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    radius: 10
                    color: Theme.alpha(Theme.primary, 0.12)
                    Text {
                        anchors.centerIn: parent
                        text: form.typeSymbol
                        font.pixelSize: 22
                        Accessible.ignored: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: form.propertyName
                        font.bold: true
                        font.pixelSize: 16
                        color: Theme.textOnSurface
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        text: form.propertyType
                        color: Theme.muted
                    }
                    Label {
                        objectName: "propertyLine"
                        Layout.fillWidth: true
                        text: form.propertyLine
                        color: Theme.primary
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
