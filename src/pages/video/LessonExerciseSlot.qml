import QtQuick
import Kalvo
import Kalvo.Core

// The content of an exercise item, made once per item: the countdown until the answers are
// opened, then the answer review; nothing when the item holds no question list.
Item {
    id: slot
    property LessonPageNewState pageState
    property int itemIndex
    property var item
    property real lessonId

    readonly property bool hasQuestions: Array.isArray(slot.item.data)
    readonly property bool reviewShown: slot.item.selectedRegardAnswer === true

    Loader {
        objectName: "exerciseCountdown"
        anchors.fill: parent
        active: slot.hasQuestions && !slot.reviewShown
        sourceComponent: CountdownNewWidget {
            item: slot.item
            index: slot.itemIndex
            onToAI: slot.pageState.toAi()
        }
    }
    Loader {
        objectName: "exerciseReview"
        anchors.fill: parent
        active: slot.hasQuestions && slot.reviewShown
        sourceComponent: AnswerRegardNewWidget {
            questionList: slot.item.data
            lessonId: slot.lessonId
            index: slot.itemIndex
            onPlayVideo: entry => slot.pageState.playExplanation(entry)
        }
    }
}
