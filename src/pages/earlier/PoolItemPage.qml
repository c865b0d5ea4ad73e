import QtQuick
import Kalvo
import Kalvo.Core

// A page of the playlist lesson page: the frame's item page, with a video item's pooled player
// shown with the player's own controls in place of the frame's video surface.
Item {
    id: page
    required property LessonListPageNewState pageState
    required property int index
    required property int kind
    required property MediaPlayer player
    required property bool showLogo
    required property bool dataIsList
    required property bool answerMode
    required property string explanationUrl
    required property var questions
    property bool inView: true

    objectName: "poolItemPage_" + index

    // Every build of the page in view is told: when it is made or comes into view, and when the
    // page's state changes while it is in view.
    function built() {
        if (inView)
            pageState.pageBuilt(index)
    }
    Component.onCompleted: built()
    onInViewChanged: built()
    Connections {
        target: page.pageState
        function onViewChanged() { page.built() }
    }

    EarlierItemPage {
        anchors.fill: parent
        pageState: page.pageState
        index: page.index
        // Not its video surface: this page shows the pooled player itself.
        kind: page.kind === EarlierPageModel.Video ? -1 : page.kind
        player: null
        showLogo: page.showLogo
        dataIsList: page.dataIsList
        answerMode: page.answerMode
        explanationUrl: page.explanationUrl
        questions: page.questions
        inView: page.inView
    }

    Loader {
        anchors.fill: parent
        active: page.inView && page.kind === EarlierPageModel.Video
        sourceComponent: VideoPlayerItem {
            controller: page.player
            isCurrent: page.pageState.currentIndex === page.index
        }
    }
}
