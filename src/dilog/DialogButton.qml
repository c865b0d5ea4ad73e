import QtQuick
import Kalvo

// A button drawn as a picture with a white label on it.
Item {
    id: button
    required property string picture
    property string label
    signal clicked()

    width: ScreenUtil.r(220)
    height: ScreenUtil.r(72)

    Image {
        anchors.fill: parent
        source: button.picture
        smooth: true
        mipmap: true
        opacity: area.pressed ? 0.8 : 1
        scale: area.pressed ? 0.97 : 1
    }
    Text {
        anchors.centerIn: parent
        text: button.label
        textFormat: Text.PlainText
        color: "white"
        font.family: "HarmonyOS Sans Bold"
        font.pixelSize: ScreenUtil.sp(26)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
