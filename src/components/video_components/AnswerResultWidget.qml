import QtQuick
import Kalvo
import Kalvo.Core

// The quiz of an "activity" lesson item, for the lesson page's content area:
//
//     AnswerResultWidget {
//         anchors.fill: parent
//         questions: item.data        // the item's "data" list, taken once, when made
//         onFinish: ...               // the last question is done; the summary follows
//     }
//
// It fills what it is given. Its state lives as long as the view: the page makes one per
// activity item (keyed by the item, as a Loader or a one-element Repeater does), so that the
// next activity starts a quiz of its own. It reports nothing to the service.
Item {
    id: root

    property var questions
    signal finish()

    readonly property AnswerResultState quiz: quizState

    AnswerResultState {
        id: quizState
        questions: root.questions
        onFinish: root.finish()
    }

    Rectangle {
        anchors.fill: parent
        radius: 15
        color: "#266F9FFF"
    }

    Loader {
        anchors.fill: parent
        active: !quizState.isCompleted
        sourceComponent: QuizPages {
            quiz: quizState
            // Below the indicator.
            contentTop: ScreenUtil.h(66) + ScreenUtil.w(34) + ScreenUtil.h(40)
        }
    }

    Loader {
        anchors.fill: parent
        active: quizState.isCompleted
        sourceComponent: quizState.showReview ? review : summary
    }

    QuestionIndicator {
        objectName: "indicator"
        visible: !quizState.isCompleted
        anchors.horizontalCenter: parent.horizontalCenter
        y: ScreenUtil.h(66)
        totalQuestions: quizState.count
        currentQuestion: quizState.currentIndex + 1
        questionStatuses: quizState.questionStatuses
        isCompleted: quizState.isCompleted
        correctList: quizState.correctQuestion
        errorList: quizState.wrongQuestion
    }

    Component {
        id: summary
        AnswerCompletedWidget {
            totalQuestions: quizState.count
            correctCount: quizState.correctCount
            errorList: quizState.summaryErrorList
            correctList: quizState.summaryCorrectList
            onTapQuestion: index => quizState.openReview(index)
        }
    }

    Component {
        id: review
        AnswerEveryWidget {
            totalQuestions: quizState.count
            correctCount: quizState.correctCount
            questions: quizState.questions
            errorList: quizState.wrongQuestion
            correctList: quizState.correctQuestion
            initialIndex: quizState.reviewIndex
        }
    }
}
