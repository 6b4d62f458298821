import QtQuick
import QtQuick.Controls
import Domivo

// The root of the stack: waits for the newest stored-login check, then shows the onboarding page
// or the home page as its own content. A rebuild of the app shows the busy indicator again and
// builds the chosen page anew.
Item {
    id: gate
    objectName: "startGate"
    required property MyApp app

    BusyIndicator {
        objectName: "gateBusy"
        anchors.centerIn: parent
        running: gate.app.checkPending
        visible: running
    }

    LoggingCategory {
        id: screensLog
        name: "domivo.screens"
        defaultLogLevel: LoggingCategory.Warning
    }

    Loader {
        id: content
        objectName: "gateContent"
        anchors.fill: parent
        active: !gate.app.checkPending && gate.app.gatePage !== ""
        source: active ? App.navigator.pageUrl(gate.app.gatePage) : ""
        // The first screen a person can use is up: the onboarding page, or the home page with
        // its list (start-up measurements report it).
        // Only the pages that show first content have the property; others give undefined.
        readonly property bool contentShown: status === Loader.Ready && item
                                             && item.contentShown === true // qmllint disable type
        onContentShownChanged: {
            if (!contentShown)
                return
            gate.app.contentShown()
            // For scripts that wait for a screen (see Main.qml).
            console.info(screensLog, "screen shown: " + item.objectName) // qmllint disable type
        }
    }
}
