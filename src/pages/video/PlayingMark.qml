import QtQuick
import Kalvo

// The mark of the item being played: three bars rising and falling out of step. It moves only
// while it is shown and its item plays, so a paused page draws nothing; while a video plays it
// steps on the frames the video draws anyway.
MarkBars {
    property bool playing: true

    color: "#1EF9FF"
    running: playing
}
