import QtQuick
import Kalvo

// "返回" at the left of a page's top bar: the arrow and the word, one tap target.
Item {
    id: control
    property real gap: ScreenUtil.w(6)
    signal tapped()

    width: row.width
    height: row.height

    Row {
        id: row
        spacing: control.gap
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.w(35)
            height: ScreenUtil.w(35)
            source: "qrc:/assets/images/back.png"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "返回"
            color: "white"
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(26)
        }
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -ScreenUtil.w(10)
        onClicked: control.tapped()
    }
}
