pragma Singleton
import QtQuick
import Kalvo.Core

// Scaled sizes for views: ScreenUtil.w(100) is 100 design pixels of width. Bindings that
// call these follow a resize of the window.
QtObject {
    function w(v) { return v * ScreenScale.scaleWidth }
    function h(v) { return v * ScreenScale.scaleHeight }
    function r(v) { return v * ScreenScale.scaleText }
    function sp(v) { return v * ScreenScale.scaleText }
    readonly property real screenWidth: ScreenScale.screenWidth
    readonly property real screenHeight: ScreenScale.screenHeight
}
