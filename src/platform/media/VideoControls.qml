import QtQuick
import Kalvo.Core

// A video view's own playback controls, laid over its picture: play and pause, a seek bar
// with what has been loaded, and the time. They act on `player`, show on pointer activity
// and hide again a while later as long as it plays. Taps on the picture pass through to
// whatever lies below.
Item {
    id: controls
    property MediaPlayer player
    property real barHeight: 48
    property color accent: "#1EF9FF"

    VideoControlsState {
        id: controlsState
        player: controls.player
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onPositionChanged: controlsState.pointerActivity()
        onPressed: mouse => {
            controlsState.pointerActivity();
            mouse.accepted = false;
        }
    }

    Rectangle {
        id: bar
        objectName: "controlsBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: controls.barHeight
        color: "#99000000"
        opacity: controlsState.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation {
                duration: 200
            }
        }

        Item {
            id: playPause
            objectName: "playPause"
            width: height
            height: parent.height

            // Play: a triangle pointing right, the right half of a square turned on its corner,
            // stretched to an even triangle.
            Item {
                anchors.centerIn: parent
                width: playPause.height * 0.2
                height: playPause.height * 0.4
                visible: !controlsState.playing
                clip: true
                transform: Scale {
                    origin.x: playPause.height * 0.1
                    xScale: 1.73
                }
                Rectangle {
                    x: -width / 2
                    y: (parent.height - height) / 2
                    width: parent.height / Math.SQRT2
                    height: width
                    rotation: 45
                    antialiasing: true
                    color: "white"
                }
            }
            // Pause: two bars.
            Row {
                anchors.centerIn: parent
                spacing: playPause.height * 0.12
                visible: controlsState.playing
                Repeater {
                    model: 2
                    Rectangle {
                        width: playPause.height * 0.12
                        height: playPause.height * 0.4
                        color: "white"
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: controlsState.togglePlay()
            }
        }

        Text {
            id: time
            objectName: "time"
            anchors.right: parent.right
            anchors.rightMargin: bar.height * 0.3
            anchors.verticalCenter: parent.verticalCenter
            text: controlsState.timeText
            textFormat: Text.PlainText
            color: "white"
            font.family: "HarmonyOS Sans"
            font.pixelSize: bar.height * 0.36
        }

        Item {
            id: seekBar
            objectName: "seekBar"
            anchors.left: playPause.right
            anchors.right: time.left
            anchors.rightMargin: bar.height * 0.4
            height: parent.height

            Rectangle {
                id: track
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: Math.max(2, bar.height * 0.08)
                radius: height / 2
                color: "#4DFFFFFF"
                Rectangle {
                    width: track.width * controlsState.bufferedProgress
                    height: parent.height
                    radius: parent.radius
                    color: "#80FFFFFF"
                }
                Rectangle {
                    width: track.width * controlsState.progress
                    height: parent.height
                    radius: parent.radius
                    color: controls.accent
                }
            }
            Rectangle {
                objectName: "knob"
                width: bar.height * 0.3
                height: width
                radius: width / 2
                x: track.width * controlsState.progress - width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                preventStealing: true
                onPressed: mouse => controlsState.seekPressed(mouse.x / width)
                onPositionChanged: mouse => controlsState.seekMoved(mouse.x / width)
                onReleased: controlsState.seekReleased()
                onCanceled: controlsState.seekCancelled()
            }
        }
    }
}
