import QtQuick
import Kalvo

// One subject tile: its background, the caption at the left, the icon at the top right.
// The whole tile takes the tap.
Item {
    id: tile
    property string caption
    property color captionColor: "white"
    property url background
    property url icon
    signal tapped()

    scale: area.pressed ? 0.98 : 1
    Behavior on scale { NumberAnimation { duration: 90 } }

    Image {
        anchors.fill: parent
        source: tile.background
        sourceSize.width: 820
        sourceSize.height: 460
    }
    Image {
        anchors.top: parent.top
        anchors.topMargin: ScreenUtil.h(18)
        anchors.right: parent.right
        anchors.rightMargin: ScreenUtil.w(22)
        width: ScreenUtil.r(130)
        height: width
        source: tile.icon
        sourceSize.width: 260
        sourceSize.height: 260
    }
    Text {
        anchors.left: parent.left
        anchors.leftMargin: ScreenUtil.w(40)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ScreenUtil.h(44)
        width: Math.min(implicitWidth, tile.width - 2 * ScreenUtil.w(40))
        text: tile.caption
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: tile.captionColor
        font.family: "HarmonyOS Sans Bold"
        font.bold: true
        font.pixelSize: ScreenUtil.sp(40)
        style: Text.Raised
        styleColor: "#33000000"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
