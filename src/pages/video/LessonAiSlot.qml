import QtQuick
import Kalvo
import Kalvo.Core

// The AI teacher's tab, shown while the AI may be used. The view it is to hold,
// AiTeacherNewWidget, takes `onContinue` = pageState.aiContinue() (plays on and closes the
// tab) and reads everything else from the lesson holder. Until then it is a plain panel.
Item {
    id: slot
    property LessonPageNewState pageState

    Rectangle {
        anchors.fill: parent
        anchors.margins: ScreenUtil.w(10)
        radius: ScreenUtil.r(15)
        color: "#266F9FFF"
        Text {
            anchors.centerIn: parent
            text: "AI老师"
            color: "white"
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(26)
        }
    }
}
