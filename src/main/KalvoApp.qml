import QtQuick
import Kalvo
import Kalvo.Core

// The root view: one window holding the navigator's routes, starting at the sign-in page.
Window {
    id: window
    visible: false
    title: "禾嘉学堂"
    color: "black"
    width: 1920
    height: 1080

    onWidthChanged: ScreenScale.setScreenSize(width, height)
    onHeightChanged: ScreenScale.setScreenSize(width, height)
    Component.onCompleted: ScreenScale.setScreenSize(width, height)

    RouteHost {
        anchors.fill: parent
        initialRoute: "login"
        focus: true
    }

    // Toasts stand above every route and let taps through.
    ToastOverlay {
        anchors.fill: parent
    }
}
