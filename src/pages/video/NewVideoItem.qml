import QtQuick
import Kalvo
import Kalvo.Core

// The video area of the lesson page: the page's player on black, and over it the whole-lesson
// slider, the dimming while it is dragged, the burst icon of play and pause, the double-speed
// pill while the picture is held, the logo, the title icon and the sideways-seek preview.
Item {
    id: surface
    property LessonPageNewState page
    property bool showLogo
    property bool showTitleIcon
    property string titleIcon
    // The still picture under the page, which shows around the video picture's corners.
    property Item backdrop
    signal seek(real seconds)

    readonly property color accent: "#1EF9FF"
    readonly property MediaPlayer player: page ? page.player : null
    readonly property bool playing: player ? player.playing : false

    NewVideoItemState {
        id: surfaceState
        objectName: "surfaceState"
        page: surface.page
        onBurst: burstAnimation.restart()
    }

    Item {
        id: box
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height * 1.6)
        height: width / 1.6

        Rectangle {
            id: backing
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: ScreenUtil.h(40)
            height: parent.height - ScreenUtil.h(40)
            radius: ScreenUtil.w(15)
            color: Qt.rgba(0, 0, 0, 0.5)

            Item {
                id: picture
                objectName: "picture"
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height * 16 / 9)
                height: width * 9 / 16
                clip: true
                // The backing shows around the picture.
                readonly property bool inset: width < backing.width - 1 || height < backing.height - 1

                Rectangle {
                    anchors.fill: parent
                    color: "black"
                    radius: ScreenUtil.r(15)
                }
                VideoView {
                    anchors.fill: parent
                    player: surface.player
                }

                GestureArea {
                    objectName: "gestures"
                    anchors.fill: parent
                    doubleTapEnabled: true
                    longPressEnabled: true
                    dragAxis: GestureArea.HorizontalDrag
                    onTapped: surfaceState.tapped()
                    onDoubleTapPressed: surfaceState.doubleTapped()
                    onLongPressed: surfaceState.longPressed()
                    onLongPressReleased: surfaceState.longPressReleased()
                    onDragUpdated: (position, offset) => surfaceState.horizontalDragUpdated(position.x)
                    onDragEnded: surfaceState.horizontalDragEnded()
                }

                Rectangle {
                    objectName: "sliderDim"
                    anchors.fill: parent
                    visible: surfaceState.isSliderDragging
                    color: Qt.rgba(0, 0, 0, 77 / 255)
                }

                Image {
                    id: burstIcon
                    objectName: "burstIcon"
                    anchors.centerIn: parent
                    width: ScreenUtil.w(110)
                    height: width
                    visible: burstAnimation.running
                    source: surface.playing ? "qrc:/assets/images/video_play_center.png"
                                            : "qrc:/assets/images/video_pause_center.png"
                    ParallelAnimation {
                        id: burstAnimation
                        NumberAnimation {
                            target: burstIcon; property: "scale"
                            from: 0.5; to: 2.0; duration: 500; easing.type: Easing.OutQuad
                        }
                        NumberAnimation {
                            target: burstIcon; property: "opacity"
                            from: 1.0; to: 0.0; duration: 500; easing.type: Easing.OutQuad
                        }
                    }
                }

                Item {
                    id: doubleSpeedPill
                    objectName: "doubleSpeedPill"
                    visible: surfaceState.isLongPress && surface.playing
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: ScreenUtil.h(30)
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: pillRow.width + ScreenUtil.w(88)
                    height: pillRow.height + ScreenUtil.h(34)
                    Rectangle {
                        anchors.fill: parent
                        radius: ScreenUtil.r(50)
                        color: "#80000000"
                    }
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: ScreenUtil.w(10)
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            Image {
                                id: arrowA
                                width: ScreenUtil.w(14); height: ScreenUtil.w(22)
                                source: "qrc:/assets/images/double_speed.png"
                            }
                            Image {
                                id: arrowB
                                width: ScreenUtil.w(14); height: ScreenUtil.w(22)
                                source: "qrc:/assets/images/double_speed.png"
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "倍速播放中"
                            color: surface.accent
                            font.family: "HarmonyOS Sans"
                            font.pixelSize: ScreenUtil.sp(20)
                        }
                    }
                    // The arrows pulse only while the pill shows (named by id: inside an
                    // animation "parent" is the pill's own parent, which always shows).
                    SequentialAnimation {
                        running: doubleSpeedPill.visible
                        loops: Animation.Infinite
                        onStopped: { arrowA.opacity = 1; arrowB.opacity = 0.4 }
                        ParallelAnimation {
                            NumberAnimation { target: arrowA; property: "opacity"; from: 1; to: 0.4; duration: 300 }
                            NumberAnimation { target: arrowB; property: "opacity"; from: 0.4; to: 1; duration: 300 }
                        }
                        ParallelAnimation {
                            NumberAnimation { target: arrowA; property: "opacity"; from: 0.4; to: 1; duration: 300 }
                            NumberAnimation { target: arrowB; property: "opacity"; from: 1; to: 0.4; duration: 300 }
                        }
                    }
                }

                Image {
                    objectName: "logo"
                    visible: surface.showLogo
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: ScreenUtil.h(9)
                    width: ScreenUtil.w(315)
                    height: ScreenUtil.h(142)
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/images/lesson/kalvo_logo.png"
                    // Decoded off the UI thread: it may come a frame after the picture.
                    asynchronous: true
                }

                Loader {
                    objectName: "titleIcon"
                    x: ScreenUtil.w(40)
                    y: ScreenUtil.h(20)
                    active: surface.showTitleIcon && surface.titleIcon !== ""
                    sourceComponent: VideoGifWidget {
                        width: ScreenUtil.w(216)
                        height: ScreenUtil.w(90)
                        name: surface.titleIcon
                    }
                }

                Item {
                    objectName: "seekPreview"
                    anchors.fill: parent
                    visible: surfaceState.showSeekPreview
                    Rectangle {
                        anchors.fill: parent
                        color: Qt.rgba(0, 0, 0, 77 / 255)
                    }
                    Column {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: ScreenUtil.h(320)
                        spacing: ScreenUtil.h(20)
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: surface.page ? surface.page.currentName : ""
                            textFormat: Text.PlainText
                            color: surface.accent
                            font.family: "HarmonyOS Sans Bold"
                            font.pixelSize: ScreenUtil.sp(30)
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: ScreenUtil.w(160)
                            height: ScreenUtil.h(8)
                            radius: ScreenUtil.r(10)
                            color: "white"
                            Rectangle {
                                width: parent.width * surfaceState.previewFraction
                                height: parent.height
                                radius: parent.radius
                                color: surface.accent
                            }
                        }
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            Text {
                                anchors.baseline: total.baseline
                                text: surfaceState.previewTime
                                color: surface.accent
                                font.family: "HarmonyOS Sans Bold"
                                font.pixelSize: ScreenUtil.sp(24)
                            }
                            Text {
                                id: total
                                text: "/ " + surfaceState.previewTotal
                                color: "white"
                                font.family: "HarmonyOS Sans"
                                font.pixelSize: ScreenUtil.sp(22)
                            }
                        }
                    }
                }
                // The picture's own corners, rounded over whatever it shows: around a picture narrower or
                // lower than its backing the backing's black shows, else the page's backdrop alone.
                Repeater {
                    model: surface.backdrop ? 4 : 0
                    BackdropCorner {
                        required property int index
                        backdrop: surface.backdrop
                        radius: ScreenUtil.r(15)
                        atRight: index % 2 === 1
                        atBottom: index >= 2
                        tint: picture.inset ? backing.color : "transparent"
                        placeKey: [surface.width, surface.height, picture.width, picture.height]
                    }
                }
            }
        }

        Loader {
            objectName: "sliderSlot"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.bottomMargin: ScreenUtil.h(10)
            active: LessonNewProvider.isLoaded && LessonNewProvider.contentKind === 0
            sourceComponent: VideoProgressSlider {
                onSeek: seconds => surface.seek(seconds)
                onDragging: value => surfaceState.sliderDragging(value)
            }
        }
    }
}
