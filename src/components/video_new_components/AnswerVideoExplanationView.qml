import QtQuick
import Kalvo
import Kalvo.Core

// An exercise's explanation video in place of its answer panel, on a player of its own that
// the page drives with its slider and action row. A loading indicator stands in for the picture
// until it shows a position; a tap on its box plays or pauses. The earlier pages wrap it: what
// differs between them is set on the parts it names below.
Item {
    id: widget
    property string url
    property EarlierPageState pageState
    // Whether the box takes its taps for itself (also while loading), or lets a tap it does not
    // use through to what lies under it.
    property bool takesTaps: false
    property alias explanation: explanation
    property alias loading: loading
    property alias box: box

    objectName: "explanationVideo"

    ExplanationPlayerState {
        id: explanation
        url: widget.url
        pageState: widget.pageState
    }

    StepSpinner {
        id: loading
        objectName: "explanationLoading"
        anchors.centerIn: parent
        width: ScreenUtil.w(96)
        height: width
        visible: explanation.loading
        running: visible
    }

    Item {
        id: box
        x: ScreenUtil.w(30)
        width: parent.width - x
        height: Math.min(parent.height, ScreenUtil.screenHeight * 0.8)
        anchors.verticalCenter: parent.verticalCenter

        Item {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * 16 / 9)
            height: width * 9 / 16
            clip: true
            visible: !explanation.loading

            VideoView {
                anchors.fill: parent
                player: explanation.player
                pauseInBackground: true
            }
        }
        TapHandler {
            enabled: !widget.takesTaps && !explanation.loading
            onTapped: explanation._togglePlayPause()
        }
        MouseArea {
            objectName: "tapArea"
            anchors.fill: parent
            enabled: widget.takesTaps
            onClicked: explanation._togglePlayPause()
        }
    }
}
