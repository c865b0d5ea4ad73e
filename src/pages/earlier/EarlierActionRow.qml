import QtQuick
import Qt5Compat.GraphicalEffects
import Kalvo
import Kalvo.Core

// The row under the slider: play and pause with the time, the speed, "继续学习" in an
// exercise's answer mode, and the previous and next arrows. Which parts show, and how the next
// arrow and "继续学习" look at the last item, is the page's state.
Item {
    id: row
    required property EarlierPageState pageState
    property real sideWidth

    objectName: "actionRow"
    visible: pageState.actionRowShown
    height: visible ? ScreenUtil.h(110) : 0

    Row {
        id: left
        anchors.verticalCenter: parent.verticalCenter
        spacing: ScreenUtil.w(20)

        Item {
            objectName: "playPause"
            anchors.verticalCenter: parent.verticalCenter
            width: row.pageState.playerShown ? ScreenUtil.w(50) : 1
            height: row.pageState.playerShown ? ScreenUtil.w(50) + ScreenUtil.h(60) : ScreenUtil.h(100)
            Image {
                anchors.centerIn: parent
                visible: row.pageState.playerShown
                width: ScreenUtil.w(50)
                height: width
                source: row.pageState.isPlaying ? "qrc:/assets/images/lesson/video_pause.png"
                                                : "qrc:/assets/images/lesson/video_play.png"
            }
            TapHandler {
                enabled: row.pageState.playerShown
                onTapped: row.pageState.playTapped()
            }
        }
        Text {
            objectName: "timeText"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.pageState.playerShown
            text: row.pageState.timeText
            color: "white"
            font.pixelSize: 14
        }
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter

        Item {
            objectName: "speed"
            visible: row.pageState.speedShown
            width: visible ? ScreenUtil.w(100) + ScreenUtil.w(20) : 0
            height: ScreenUtil.h(50)
            Text {
                objectName: "speedLabel"
                x: ScreenUtil.w(20)
                width: ScreenUtil.w(100)
                height: parent.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: row.pageState.speedText
                color: "white"
                font.pixelSize: 14
            }
            TapHandler { onTapped: row.pageState.speedTapped() }
        }
        Item {
            visible: row.pageState.explanationGap
            width: visible ? ScreenUtil.w(160) : 0
            height: 1
        }
        Item {
            objectName: "continueButton"
            visible: row.pageState.continueShown
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? ScreenUtil.w(300) + rightMargin : 0
            height: ScreenUtil.w(60)
            readonly property real rightMargin: Math.max(ScreenUtil.screenWidth / 2 - row.sideWidth - ScreenUtil.w(150), 0)

            RectangularGlow {
                anchors.fill: face
                anchors.topMargin: 4
                anchors.bottomMargin: -4
                glowRadius: 8
                spread: 0.2
                cornerRadius: face.radius + glowRadius
                color: "#4D0080FF"
            }
            Rectangle {
                id: face
                width: ScreenUtil.w(300)
                height: parent.height
                radius: ScreenUtil.w(30)
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#00DCFF" }
                    GradientStop { position: 1; color: "#0080FF" }
                }
                Rectangle {
                    objectName: "continueSurface"
                    anchors.fill: parent
                    radius: ScreenUtil.w(40)
                    color: row.pageState.continueGrey ? "grey" : "transparent"
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: ScreenUtil.w(8)
                    Text {
                        objectName: "continueText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "继续学习"
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: row.pageState.continueFontScaled ? ScreenUtil.sp(18) : 18
                        font.weight: Font.DemiBold
                    }
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(24)
                        height: width
                        source: "qrc:/assets/images/lesson/lesson_answer_arrow.png"
                    }
                }
                TapHandler { onTapped: row.pageState.continueTapped() }
            }
        }
        Item {
            visible: row.pageState.stepsShown
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.w(20) + previous.width
            height: previous.height
            Image {
                id: previous
                objectName: "previous"
                x: ScreenUtil.w(20)
                width: ScreenUtil.w(50)
                height: width
                source: "qrc:/assets/images/lesson/last_video.png"
                TapHandler { onTapped: row.pageState.previousTapped() }
            }
        }
        Item {
            visible: row.pageState.stepsShown
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.w(40) + next.width
            height: next.height
            Image {
                id: next
                objectName: "next"
                x: ScreenUtil.w(20)
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenUtil.w(50)
                height: width
                opacity: row.pageState.nextDimmed ? 0.3 : 1
                source: "qrc:/assets/images/lesson/next_video.png"
                TapHandler { onTapped: row.pageState.nextTapped() }
            }
        }
    }
}
