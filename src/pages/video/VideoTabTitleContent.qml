import QtQuick
import Kalvo

// The title of a lesson tab: the AI teacher's picture for tab 1, the title text for any other.
Item {
    id: content
    property int index
    property string title
    property bool selected

    implicitWidth: index === 1 ? picture.width : label.implicitWidth
    implicitHeight: index === 1 ? picture.height : label.implicitHeight

    Image {
        id: picture
        visible: content.index === 1
        width: ScreenUtil.w(89)
        height: ScreenUtil.h(30)
        source: "qrc:/assets/images/lesson/ai_teacher.png"
    }
    Text {
        id: label
        visible: content.index !== 1
        text: content.title
        textFormat: Text.PlainText
        color: content.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
        font.family: "HarmonyOS Sans"
        font.pixelSize: ScreenUtil.sp(26)
        font.weight: Font.Bold
    }
}
