import QtQuick
import Kalvo
import Kalvo.Core

// A page of the playlist lesson page: the frame's item page, with a video item's pooled player
// shown with the player's own controls in place of the frame's video surface.
Item {
    id: page
    required property EarlierPageState pageState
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
