import QtQuick
import Kalvo
import Kalvo.Core

// The page view of a quiz: one question page beside the next, moved by the quiz alone
// (it cannot be swiped). Only the page shown, the one moving out and the next one exist.
Item {
    id: root

    required property AnswerResultState quiz
    property real contentTop: ScreenUtil.w(80)
    property real numberSize: ScreenUtil.sp(34)
    property bool shakeAboutCentre: false

    clip: true

    FrameAnimation {
        running: root.quiz.moving && root.visible
        onTriggered: root.quiz.tick()
    }

    Repeater {
        model: root.quiz.pages
        delegate: Loader {
            id: slot
            required property int index
            required property QuestionPageState page
            readonly property real offset: index - root.quiz.pagePosition

            objectName: "page" + index
            active: index >= root.quiz.firstMadePage && index <= root.quiz.lastMadePage
            visible: offset > -1 && offset < 1
            x: offset * root.width
            width: root.width
            height: root.height
            sourceComponent: QuestionPage {
                page: slot.page
                contentTop: root.contentTop
                numberSize: root.numberSize
                shakeAboutCentre: root.shakeAboutCentre
            }
        }
    }
}
