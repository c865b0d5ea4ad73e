import QtQuick
import Kalvo.Core

// The home page (route "index"): owns the page's data holder; the content reads it.
Item {
    id: page
    property alias indexState: holder

    // The sign-in page below is reached only by signing out.
    function handleBack() { return true }

    IndexState {
        id: holder
    }

    IndexPageContent {
        anchors.fill: parent
        indexState: holder
    }
}
