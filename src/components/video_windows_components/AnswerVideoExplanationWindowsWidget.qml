import QtQuick
import QtQuick.Controls.Basic
import Kalvo
import Kalvo.Core

// The explanation video of a question on the Windows lesson page, in place of the answer
// panel: its own player, handed to the page, whose slider and action row then drive it. A
// loading indicator stands in for the picture until it has played; a tap anywhere in its box
// plays or pauses. Going, it leaves its player to the page, which releases it.
Item {
    id: widget
    property string url
    property EarlierPageState pageState

    objectName: "explanationVideo"

    ExplanationPlayerState {
        id: explanation
        objectName: "explanationState"
        url: widget.url
        pageState: widget.pageState
        // The page releases it, not this view.
        releasesOnRemoval: false
    }

    BusyIndicator {
        objectName: "loading"
        anchors.centerIn: parent
        width: ScreenUtil.w(96)
        height: width
        visible: explanation.loading
        running: visible
    }

    Item {
        id: box
        objectName: "box"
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
        MouseArea {
            objectName: "tapArea"
            anchors.fill: parent
            onClicked: explanation._togglePlayPause()
        }
    }
}
