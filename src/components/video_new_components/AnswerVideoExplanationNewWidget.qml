import QtQuick
import QtQuick.Controls.Basic
import Kalvo
import Kalvo.Core

// An exercise's explanation video in place of its answer panel, on a player of its own that
// the page drives with its slider and action row. A loading indicator until it shows a
// position; a tap anywhere on its box plays or pauses.
Item {
    id: widget
    property string url
    property EarlierPageState pageState

    objectName: "explanationVideo"

    ExplanationPlayerState {
        id: explanation
        url: widget.url
        pageState: widget.pageState
    }

    BusyIndicator {
        objectName: "explanationLoading"
        anchors.centerIn: parent
        width: ScreenUtil.w(96)
        height: width
        visible: explanation.loading
        running: visible
        palette.dark: "#1EF9FF"
    }

    Item {
        id: box
        visible: !explanation.loading
        x: ScreenUtil.w(30)
        width: parent.width - x
        height: Math.min(parent.height, ScreenUtil.screenHeight * 0.8)
        anchors.verticalCenter: parent.verticalCenter
        Item {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * 16 / 9)
            height: width * 9 / 16
            clip: true
            VideoView {
                anchors.fill: parent
                player: explanation.player
                pauseInBackground: true
            }
        }
        TapHandler { onTapped: explanation._togglePlayPause() }
    }
}
