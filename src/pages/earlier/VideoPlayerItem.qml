import QtQuick
import Kalvo
import Kalvo.Core

// A video page of the playlist lesson page: the picture of the item's pooled player, fitted
// whole and centred on black, with the player's own playback controls over it. The page
// decides when the player plays; this view only shows it. Without a player (not made yet) a
// loading indicator stands in its place.
Item {
    id: item
    property MediaPlayer controller
    property bool isCurrent

    StepSpinner {
        objectName: "loading"
        anchors.centerIn: parent
        width: ScreenUtil.w(96)
        height: width
        visible: item.controller === null
        running: visible
    }

    Rectangle {
        anchors.fill: parent
        visible: item.controller !== null
        color: "black"

        VideoView {
            id: view
            objectName: "view"
            anchors.fill: parent
            player: item.controller
            pauseInBackground: item.isCurrent
        }
        VideoControls {
            objectName: "controls"
            anchors.fill: parent
            player: item.controller
            barHeight: ScreenUtil.h(56)
        }
    }
}
