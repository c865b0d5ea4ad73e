import QtQuick
import Kalvo

// The light-yellow button of the practice pages, its ends half circles, with an optional
// picture before its dark-red text.
Item {
    id: button
    property string text
    property url icon
    property real iconSize: ScreenUtil.w(24)
    property real fontSize: ScreenUtil.sp(22)
    property bool bold: false
    signal tapped()

    width: ScreenUtil.w(300)
    height: ScreenUtil.w(60)
    scale: area.pressed ? 0.97 : 1

    Rectangle {
        anchors.fill: parent
        radius: Math.min(height / 2, ScreenUtil.r(53))
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#FFF6C9" }
            GradientStop { position: 1; color: "#FFD97A" }
        }
    }
    Row {
        anchors.centerIn: parent
        spacing: ScreenUtil.w(8)
        Image {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon != ""
            width: button.iconSize
            height: button.iconSize
            source: button.icon
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: "#8B1A1A"
            font.family: "HarmonyOS Sans Bold"
            font.weight: button.bold ? Font.Bold : Font.Normal
            font.pixelSize: button.fontSize
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.tapped()
    }
}
