import QtQuick
import Kalvo
import Kalvo.Core

// A page of the Windows lesson page: the frame's item page for countdowns, answer panels and
// quizzes, with the Windows video surface and explanation player in place of the frame's own.
Item {
    id: page
    required property LessonWindowsPageState pageState
    required property int index
    required property int kind
    required property MediaPlayer player
    required property bool showLogo
    required property bool dataIsList
    required property bool answerMode
    required property string explanationUrl
    required property var questions
    property bool inView: true

    readonly property bool onScreen: pageState.currentIndex === index
    readonly property bool explanationShown: explanationUrl !== "" && onScreen

    objectName: "windowsItemPage_" + index

    EarlierItemPage {
        anchors.fill: parent
        pageState: page.pageState
        index: page.index
        // Neither its video surface nor its explanation player: this page makes its own.
        kind: page.kind === EarlierPageModel.Video ? -1 : page.kind
        player: null
        showLogo: page.showLogo
        dataIsList: page.dataIsList && !page.explanationShown
        answerMode: page.answerMode
        explanationUrl: ""
        questions: page.questions
        inView: page.inView
    }

    Loader {
        anchors.fill: parent
        active: page.inView && page.kind === EarlierPageModel.Video && page.player !== null
        sourceComponent: VideoWindowsItem {
            controller: page.player
            showLogo: page.showLogo
            showLoading: page.pageState.showLoading
        }
    }
    Loader {
        anchors.fill: parent
        active: page.inView && page.kind === EarlierPageModel.Exercise && page.explanationShown
        sourceComponent: AnswerVideoExplanationWindowsWidget {
            url: page.explanationUrl
            pageState: page.pageState
        }
    }
}
