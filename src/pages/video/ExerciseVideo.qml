import QtQuick
import Qt5Compat.GraphicalEffects
import Kalvo
import Kalvo.Core

// The dialog of an exercise's explanation videos over the lesson page, with a player of its
// own: play and pause, a seeking slider, the speed cycle, HD or SD, double speed while the
// picture is held, and a control bar that hides 4 s after it was last shown. Only the close
// picture closes it; its backdrop fills the window and takes every other tap.
Item {
    id: dialog

    property var hdUrls: []
    property var sdUrls: []
    property int startIndex: 0
    property bool isHD: true
    property bool showTitle: false
    property string titleIcon
    property int routeId

    readonly property ExerciseVideoState video: videoState

    ExerciseVideoState {
        id: videoState
        hdUrls: dialog.hdUrls
        sdUrls: dialog.sdUrls
        startIndex: dialog.startIndex
        isHD: dialog.isHD
        titleIcon: dialog.titleIcon
        onBurst: burstAnimation.restart()
    }
    // Playback stops as soon as the dialog goes, however it was removed.
    Component.onDestruction: videoState.release()

    // The view the dialog opens over: the route just below it in the host, which it lies on.
    property Item covered: null
    Component.onCompleted: {
        let below = null
        const views = dialog.parent ? dialog.parent.children : []
        for (let i = 0; i < views.length; ++i) {
            const view = views[i]
            if (view !== dialog && view.visible && view.z < dialog.z && (!below || view.z > below.z))
                below = view
        }
        dialog.covered = below
        videoState.start()
    }

    // The picture is drawn straight into the window and cuts only to rectangles, so the frame's
    // corners are rounded by laying over them what shows around the frame: the covered view
    // under the backdrop. Four small textures, redrawn only when the view under them changes.
    component Corner: Item {
        id: corner
        property bool atRight
        property bool atBottom
        width: frame.radius
        height: frame.radius
        x: corner.atRight ? frame.width - width : 0
        y: corner.atBottom ? frame.height - height : 0
        visible: dialog.covered !== null && width > 0

        Item {
            id: around
            anchors.fill: parent
            visible: false
            // Under a view that leaves parts unpainted the window shows.
            Rectangle {
                anchors.fill: parent
                color: corner.Window.window ? corner.Window.window.color : "black"
            }
            ShaderEffectSource {
                anchors.fill: parent
                sourceItem: corner.visible ? dialog.covered : null
                sourceRect: Qt.rect(frame.x + corner.x, frame.y + corner.y, corner.width, corner.height)
            }
            Rectangle {
                anchors.fill: parent
                color: backdrop.color
            }
        }
        Item {
            id: arc
            anchors.fill: parent
            visible: false
            Rectangle {
                x: corner.atRight ? -corner.width : 0
                y: corner.atBottom ? -corner.height : 0
                width: 2 * corner.width
                height: 2 * corner.height
                radius: corner.width
            }
        }
        OpacityMask {
            anchors.fill: parent
            source: around
            maskSource: arc
            invert: true
        }
    }

    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.7)
        MouseArea {
            anchors.fill: parent
        }
    }

    Rectangle {
        id: frame
        objectName: "videoFrame"
        readonly property real room: dialog.height - ScreenUtil.h(40) - ScreenUtil.h(60)
        width: Math.min(dialog.width - 2 * ScreenUtil.w(60) - ScreenUtil.w(54), frame.room * 16 / 9)
        height: width * 9 / 16
        x: dialog.width - ScreenUtil.w(60) - width
        y: ScreenUtil.h(40)
        radius: ScreenUtil.r(15)
        color: "black"
        clip: true

        VideoView {
            objectName: "videoView"
            anchors.fill: parent
            player: videoState.player
        }

        GestureArea {
            objectName: "videoGestures"
            anchors.fill: parent
            doubleTapEnabled: true
            longPressEnabled: true
            onTapped: videoState.tap()
            onDoubleTapPressed: videoState._togglePlayPause()
            onDoubleTapped: console.log("onDoubleTap")
            onLongPressed: videoState.longPressStarted()
            onLongPressReleased: videoState.longPressEnded()
        }

        Image {
            id: burstIcon
            objectName: "burstIcon"
            anchors.centerIn: parent
            width: ScreenUtil.w(110)
            height: ScreenUtil.w(110)
            sourceSize.width: 220
            sourceSize.height: 220
            visible: videoState.showCenterIcon
            opacity: 0
            source: videoState.player && videoState.player.playing ? "qrc:/assets/images/video_play_center.png"
                                                                     : "qrc:/assets/images/video_pause_center.png"
            ParallelAnimation {
                id: burstAnimation
                NumberAnimation { target: burstIcon; property: "scale"; from: 0.5; to: 2.0; duration: 500; easing.type: Easing.OutCubic }
                NumberAnimation { target: burstIcon; property: "opacity"; from: 1.0; to: 0.0; duration: 500; easing.type: Easing.OutCubic }
                onFinished: videoState.burstEnded()
            }
        }

        Item {
            id: doubleSpeedPill
            objectName: "doubleSpeedPill"
            visible: videoState.isLongPress && videoState.player !== null && videoState.player.playing
            x: ScreenUtil.w(219)
            width: parent.width - 2 * ScreenUtil.w(219)
            height: pill.height
            y: parent.height - ScreenUtil.h(30) - height

            Rectangle {
                id: pill
                anchors.horizontalCenter: parent.horizontalCenter
                width: pillRow.implicitWidth + 2 * ScreenUtil.w(44)
                height: pillRow.implicitHeight + 2 * ScreenUtil.h(17)
                radius: ScreenUtil.r(50)
                color: Qt.rgba(0, 0, 0, 0.5)

                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    Image {
                        id: arrow1
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(14)
                        height: ScreenUtil.w(22)
                        sourceSize.width: 28
                        sourceSize.height: 44
                        source: "qrc:/assets/images/double_speed.png"
                    }
                    Image {
                        id: arrow2
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(14)
                        height: ScreenUtil.w(22)
                        sourceSize.width: 28
                        sourceSize.height: 44
                        source: "qrc:/assets/images/double_speed.png"
                    }
                    Item {
                        width: ScreenUtil.w(10)
                        height: 1
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "倍速播放中"
                        color: "#1EF9FF"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(20)
                    }
                }
            }

            // The arrows pulse only while the pill shows (named by id: inside an animation
            // "parent" is the pill's own parent, which always shows).
            SequentialAnimation {
                running: doubleSpeedPill.visible
                loops: Animation.Infinite
                onRunningChanged: if (!running) { arrow1.opacity = 1; arrow2.opacity = 0.4 }
                ParallelAnimation {
                    NumberAnimation { target: arrow1; property: "opacity"; from: 1.0; to: 0.4; duration: 300 }
                    NumberAnimation { target: arrow2; property: "opacity"; from: 0.4; to: 1.0; duration: 300 }
                }
                ParallelAnimation {
                    NumberAnimation { target: arrow1; property: "opacity"; from: 0.4; to: 1.0; duration: 300 }
                    NumberAnimation { target: arrow2; property: "opacity"; from: 1.0; to: 0.4; duration: 300 }
                }
            }
        }

        Rectangle {
            objectName: "controlBar"
            visible: videoState.showControls
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: ScreenUtil.h(180)
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: "black" }
            }

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: ScreenUtil.w(46)
                anchors.rightMargin: ScreenUtil.w(60)
                anchors.bottomMargin: ScreenUtil.h(24)
                spacing: ScreenUtil.h(12)

                ExerciseVideoSlider {
                    objectName: "progressSlider"
                    width: parent.width
                    exercise: videoState
                    trackHeight: ScreenUtil.h(10)
                    thumbWidth: ScreenUtil.w(11)
                    thumbHeight: ScreenUtil.h(20)
                    thumbRadius: ScreenUtil.r(6)
                    enlarged: true
                }

                Item {
                    width: parent.width
                    height: ScreenUtil.w(50)

                    Image {
                        id: playPause
                        objectName: "playPauseButton"
                        width: ScreenUtil.w(50)
                        height: ScreenUtil.w(50)
                        sourceSize.width: 100
                        sourceSize.height: 100
                        source: "qrc:/assets/images/lesson/" + (videoState.isPlaying ? "video_pause" : "video_play") + ".png"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: videoState._togglePlayPause()
                        }
                    }
                    Text {
                        objectName: "timeText"
                        anchors.left: playPause.right
                        anchors.leftMargin: ScreenUtil.w(20)
                        anchors.verticalCenter: parent.verticalCenter
                        text: videoState.timeText
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(22)
                    }
                    Text {
                        id: resolution
                        objectName: "resolutionButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: videoState.hd ? "高清" : "标清"
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(22)
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -ScreenUtil.w(12)
                            onClicked: videoState.tapResolution()
                        }
                    }
                    Text {
                        objectName: "speedButton"
                        anchors.right: resolution.left
                        anchors.rightMargin: ScreenUtil.w(78)
                        anchors.verticalCenter: parent.verticalCenter
                        text: videoState.speedText
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(22)
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -ScreenUtil.w(12)
                            onClicked: videoState.tapSpeed()
                        }
                    }
                }
            }
        }

        ExerciseVideoSlider {
            objectName: "progressLine"
            visible: !videoState.showControls
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            exercise: videoState
            trackHeight: ScreenUtil.h(2)
            thumbWidth: ScreenUtil.w(2)
            thumbHeight: 0
            thumbRadius: ScreenUtil.r(2)
            enlarged: false
        }

        Corner {
            objectName: "frameCorner"
        }
        Corner {
            atRight: true
        }
        Corner {
            atBottom: true
        }
        Corner {
            atRight: true
            atBottom: true
        }
    }

    Image {
        objectName: "titlePicture"
        visible: dialog.showTitle && videoState.titleSource !== ""
        x: ScreenUtil.w(40)
        y: ScreenUtil.h(46)
        width: ScreenUtil.w(216)
        height: ScreenUtil.w(90)
        fillMode: Image.PreserveAspectFit
        sourceSize.width: 432
        source: visible ? videoState.titleSource : ""
    }

    Image {
        objectName: "closeButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: ScreenUtil.w(20)
        width: ScreenUtil.w(54)
        height: ScreenUtil.w(54)
        sourceSize.width: 108
        sourceSize.height: 108
        source: "qrc:/assets/images/lesson/close_dialog_video.png"
        MouseArea {
            anchors.fill: parent
            onClicked: Navigator.close(dialog.routeId)
        }
    }
}
