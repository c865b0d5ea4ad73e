import QtQuick
import Kalvo

// One result of a practice (score, rights or wrongs): its icon and its text in the colour
// of its band, as the practice's look gives them.
Row {
    id: view
    // {"icon", "text", "color"}
    property var look: ({})
    spacing: ScreenUtil.w(6)

    Image {
        anchors.verticalCenter: parent.verticalCenter
        width: ScreenUtil.w(24)
        height: ScreenUtil.w(24)
        source: view.look.icon || ""
    }
    Text {
        objectName: "resultText"
        anchors.verticalCenter: parent.verticalCenter
        text: view.look.text || ""
        color: view.look.color || "white"
        font.family: "HarmonyOS Sans Bold"
        font.pixelSize: ScreenUtil.sp(24)
    }
}
