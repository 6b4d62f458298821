import QtQuick

// An object a screen may never need (a dialog, a chooser), made from its file the first time it
// is asked for, and kept. By file, not as an inline component: an inline one would have its type
// and imports loaded with the screen, which is what this saves at start. The object is a child of
// the owner, as if declared there, with the given initial properties.
QtObject {
    id: onDemand
    // Absolute (Qt.resolvedUrl in the declaring file): Qt 6 resolves a relative one here.
    required property url source
    required property QtObject owner
    property var properties: ({})
    property QtObject object: null
    // Once, right after the object is made: connect to its signals here.
    signal made(QtObject object)
    // Made as well the first time this turns true (a panel that follows a task).
    property bool when: false
    onWhenChanged: if (when) get()

    function get() {
        if (!object) {
            const component = Qt.createComponent(source)
            object = component.createObject(owner, properties)
            if (!object) {
                console.error("could not make", source, component.errorString())
                return null
            }
            made(object)
        }
        return object
    }
}
