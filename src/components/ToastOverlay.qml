import QtQuick
import Kalvo.Core

// The toasts over every route, newest on top. It takes no input: taps reach the page below.
Item {
    id: overlay
    enabled: false

    Repeater {
        model: Toasts
        delegate: AnimatedToast {
            // "right" and "top" would clash with the item's own anchor lines.
            required property var model
            readonly property rect place: Toasts.place(msg, noInit, model.right, model.top, overlay.width,
                                                       ScreenScale.scaleWidth)
            objectName: "toast" + model.serial
            x: place.x
            y: place.y
            width: place.width
            height: place.height
        }
    }
}
