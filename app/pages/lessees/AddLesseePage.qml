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
        header: PropertyHeader {
            objectName: "lesseePropertyCard"
            Layout.fillWidth: true
            compact: true
            symbol: form.typeSymbol
            name: form.propertyName
            type: form.propertyType
            line: form.propertyLine
        }
    }
}
