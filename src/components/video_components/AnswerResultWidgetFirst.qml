import QtQuick
import Kalvo
import Kalvo.Core

// The quiz of an activity item on the earlier lesson pages: the same questions, countdown
// and judging as the lesson page's quiz, in a box of its own with a counter instead of the
// marks, and a summary that marks no question.
//
//     AnswerResultWidgetFirst {
//         questions: item.data        // taken once, when made
//     }
//
// It never emits finish: those pages move on by their own controls. One per activity item.
Item {
    id: root

    property var questions
    signal finish()

    readonly property AnswerResultState quiz: quizState

    implicitWidth: ScreenUtil.w(1568)
    implicitHeight: ScreenUtil.w(882)

    AnswerResultFirstState {
        id: quizState
        questions: root.questions
        onFinish: root.finish()
    }

    Rectangle {
        anchors.fill: parent
        radius: 15
        color: "#4D000000"
    }

    Loader {
        anchors.fill: parent
        active: !quizState.isCompleted
        sourceComponent: QuizPages {
            quiz: quizState
            contentTop: ScreenUtil.w(80)
            numberSize: ScreenUtil.sp(24)
            shakeAboutCentre: true
        }
    }

    Row {
        objectName: "counter"
        visible: !quizState.isCompleted
        x: ScreenUtil.w(20)
        y: ScreenUtil.h(20)
        Text {
            id: position
            text: quizState.currentIndex + 1
            color: "white"
            font.pixelSize: ScreenUtil.sp(40)
            font.bold: true
        }
        Text {
            anchors.baseline: position.baseline
            text: "/" + quizState.count
            color: "#61FFFFFF"
            font.pixelSize: ScreenUtil.sp(28)
        }
    }

    Loader {
        anchors.fill: parent
        active: quizState.isCompleted
        sourceComponent: AnswerCompletedWidget {
            totalQuestions: quizState.count
            correctCount: quizState.correctCount
            errorList: quizState.summaryErrorList
            correctList: quizState.summaryCorrectList
        }
    }
}
