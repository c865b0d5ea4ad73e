import QtQuick
import Kalvo

// A small heading of the answer review's solution panel.
Rectangle {
    id: tag
    property alias text: label.text
    property color tint: "white"

    width: label.implicitWidth + ScreenUtil.w(28)
    height: label.implicitHeight + ScreenUtil.h(8)
    radius: ScreenUtil.r(8)
    color: "transparent"
    border.width: ScreenUtil.w(1)
    border.color: tag.tint

    Text {
        id: label
        anchors.centerIn: parent
        color: tag.tint
        font.family: "HarmonyOS Sans"
        font.pixelSize: ScreenUtil.sp(20)
    }
}
