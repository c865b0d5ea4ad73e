import QtQuick
import Kalvo
import Kalvo.Core

// The content of an exercise item, made once per item. The views it is to hold take:
// - the countdown (CountdownNewWidget): `item` = this item, `index` = `itemIndex`,
//   `onToAI` = pageState.toAi();
// - the answer review (AnswerRegardNewWidget), once `item.selectedRegardAnswer` is true:
//   `questionList` = `item.data`, `lessonId`, `index` = `itemIndex`,
//   `onPlayVideo` = entry => pageState.playExplanation(entry);
// - nothing when `item.data` is not a list.
// Until then it is a plain panel.
Item {
    id: slot
    property LessonPageNewState pageState
    property int itemIndex
    property var item
    property int lessonId

    readonly property bool hasQuestions: Array.isArray(slot.item.data)
    readonly property bool reviewShown: slot.item.selectedRegardAnswer === true

    Rectangle {
        anchors.fill: parent
        visible: slot.hasQuestions
        radius: ScreenUtil.r(15)
        color: "#266F9FFF"
        Text {
            anchors.centerIn: parent
            text: slot.reviewShown ? "答案解析" : "练习"
            color: "white"
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(30)
        }
    }
}
