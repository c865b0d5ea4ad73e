import QtQuick
import Kalvo
import Kalvo.Core

// One page of the earlier lesson pages: lesson item `index` as its kind has it. A video shows
// its player (none yet: nothing); an exercise its countdown, then its answer or question panel,
// or the open explanation video when this page is the one on screen; an activity its quiz.
Item {
    id: itemPage
    required property EarlierPageState pageState
    required property int index
    required property int kind
    required property MediaPlayer player
    required property bool showLogo
    required property bool dataIsList
    required property bool answerMode
    required property string explanationUrl
    required property var questions
    // Some of the page is in view: only then is its content made.
    property bool inView: true

    readonly property bool onScreen: pageState.currentIndex === index
    readonly property bool explanationShown: explanationUrl !== "" && onScreen

    objectName: "itemPage_" + index

    Loader {
        id: videoLoader
        anchors.fill: parent
        active: itemPage.inView && itemPage.kind === EarlierPageModel.Video && itemPage.player !== null
        sourceComponent: VideoNewItem {
            controller: itemPage.player
            showLogo: itemPage.showLogo
        }
    }

    Loader {
        objectName: "quiz"
        anchors.centerIn: parent
        active: itemPage.inView && itemPage.kind === EarlierPageModel.Other && itemPage.dataIsList
        sourceComponent: AnswerResultWidgetFirst {
            questions: itemPage.questions
            onFinish: itemPage.pageState.quizFinished()
        }
    }

    Loader {
        objectName: "countdown"
        anchors.centerIn: parent
        active: itemPage.inView && itemPage.kind === EarlierPageModel.Exercise && itemPage.dataIsList
                && !itemPage.answerMode
        sourceComponent: CountdownWidget { index: itemPage.index }
    }

    Loader {
        objectName: "answers"
        anchors.fill: parent
        active: itemPage.inView && itemPage.kind === EarlierPageModel.Exercise && itemPage.dataIsList
                && itemPage.answerMode && !itemPage.explanationShown
        sourceComponent: Flickable {
            clip: true
            contentHeight: panels.height + ScreenUtil.h(40)
            boundsBehavior: Flickable.StopAtBounds
            Item {
                id: panels
                width: parent.width
                height: LessonProvider.answerTab === 0 ? answerPanel.height : questionPanel.height
                AnswerRegardWidget {
                    id: answerPanel
                    visible: LessonProvider.answerTab === 0
                    width: parent.width
                    pageState: itemPage.pageState
                    lessonId: itemPage.pageState.lessonId
                    index: itemPage.index
                }
                QuestionRegardWidget {
                    id: questionPanel
                    visible: LessonProvider.answerTab !== 0
                    width: parent.width
                    index: itemPage.index
                }
            }
        }
    }

    Loader {
        objectName: "explanation"
        anchors.fill: parent
        active: itemPage.kind === EarlierPageModel.Exercise && itemPage.explanationShown
        sourceComponent: AnswerVideoExplanationNewWidget {
            url: itemPage.explanationUrl
            pageState: itemPage.pageState
        }
    }
}
