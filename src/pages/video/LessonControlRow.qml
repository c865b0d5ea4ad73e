import QtQuick
import Kalvo
import Kalvo.Core

// The control row under the lesson's content: play and pause, the lesson-wide time, hands-up,
// speed and resolution, "继续学习" after an exercise or a quiz, previous and next.
Item {
    id: row
    property LessonPageNewState pageState
    readonly property bool video: pageState.isVideoContent
    readonly property color cyan: "#1EF9FF"

    implicitHeight: ScreenUtil.h(110)

    component Control: MouseArea {
        // The whole box reacts, also where it is empty.
        implicitWidth: ScreenUtil.w(100)
        implicitHeight: ScreenUtil.h(50)
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }
    component Label: Text {
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 14
        font.family: "HarmonyOS Sans"
    }

    Row {
        id: left
        height: parent.height
        Control {
            objectName: "playControl"
            visible: row.video
            width: ScreenUtil.w(50)
            height: ScreenUtil.w(50)
            onClicked: row.pageState.playTapped()
            Image {
                anchors.fill: parent
                source: LessonNewProvider.isPlaying ? "qrc:/assets/images/lesson/video_pause.png"
                                                    : "qrc:/assets/images/lesson/video_play.png"
            }
        }
        Item {
            visible: row.video
            width: ScreenUtil.w(20)
            height: 1
        }
        Text {
            objectName: "timeText"
            visible: row.video
            anchors.verticalCenter: parent.verticalCenter
            text: row.pageState.timeText
            color: "white"
            font.pixelSize: 14
            font.family: "HarmonyOS Sans"
        }
    }

    Row {
        id: right
        anchors.right: parent.right
        height: parent.height
        spacing: ScreenUtil.w(20)

        MouseArea {
            objectName: "handsUp"
            visible: row.pageState.handsUpShown
            anchors.verticalCenter: parent.verticalCenter
            width: handsRow.width + ScreenUtil.w(52)
            height: handsRow.height + ScreenUtil.h(24)
            onClicked: row.pageState.handsUpTapped()
            Rectangle {
                anchors.fill: parent
                radius: ScreenUtil.r(25)
                color: Qt.rgba(0.12, 0.98, 1, 0.12)
            }
            Row {
                id: handsRow
                anchors.centerIn: parent
                spacing: ScreenUtil.w(4)
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: ScreenUtil.w(21)
                    height: width * 24 / 21
                    source: "qrc:/assets/images/lesson/hands_up.png"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "没听懂"
                    color: row.cyan
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(20)
                }
            }
        }
        Control {
            objectName: "speedControl"
            visible: row.video
            onClicked: row.pageState.speedTapped()
            Label { text: row.pageState.speedText }
        }
        Control {
            objectName: "resolutionControl"
            visible: row.video
            onClicked: row.pageState.resolutionTapped()
            Label { text: LessonNewProvider.videoModeText }
        }
        // "继续学习" keeps a fixed place under the content: its right margin is half the screen
        // width less the side panel and 150.
        Item {
            visible: row.pageState.continueShown
            anchors.verticalCenter: parent.verticalCenter
            width: continueButton.width + ScreenUtil.screenWidth / 2 - ScreenUtil.w(348) - ScreenUtil.w(150)
            height: continueButton.height
            MouseArea {
                id: continueButton
                objectName: "continueButton"
                width: ScreenUtil.w(300)
                height: ScreenUtil.w(60)
                onClicked: row.pageState.continueTapped()
                Rectangle {
                    anchors.fill: parent
                    radius: ScreenUtil.w(30)
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#3FA8FF" }
                        GradientStop { position: 1; color: "#3A6BFF" }
                    }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: ScreenUtil.w(8)
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "继续学习"
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(18)
                        font.weight: Font.DemiBold
                    }
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(24)
                        height: width
                        source: "qrc:/assets/images/lesson/lesson_answer_arrow.png"
                    }
                }
            }
        }
        Control {
            objectName: "previousControl"
            width: ScreenUtil.w(50)
            height: ScreenUtil.w(50)
            opacity: row.pageState.hasPrevious ? 1 : 0.3
            onClicked: row.pageState.previousTapped()
            Image {
                anchors.fill: parent
                source: "qrc:/assets/images/lesson/last_video.png"
            }
        }
        Control {
            objectName: "nextControl"
            width: ScreenUtil.w(50)
            height: ScreenUtil.w(50)
            opacity: row.pageState.hasNext ? 1 : 0.3
            onClicked: row.pageState.nextTapped()
            Image {
                anchors.fill: parent
                source: "qrc:/assets/images/lesson/next_video.png"
            }
        }
        Item {
            width: 1
            height: 1
        }
    }
}
