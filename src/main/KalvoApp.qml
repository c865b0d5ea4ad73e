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

    // Sized by the window itself, not by its content item, which a hidden window sizes only
    // once it is shown: the first page is then made at its size, and not laid out again.
    RouteHost {
        width: window.width
        height: window.height
        initialRoute: "login"
        focus: true
    }

    // Toasts stand above every route and let taps through.
    ToastOverlay {
        anchors.fill: parent
    }
}
