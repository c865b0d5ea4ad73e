import QtQuick
import Kalvo
import Kalvo.Core

// A stand-in page with each common view over it, one scene at a time, for screenshots.
Window {
    id: win
    visible: true
    color: "black"
    property string scene: ""

    onWidthChanged: ScreenScale.setScreenSize(width, height)
    onHeightChanged: ScreenScale.setScreenSize(width, height)
    Component.onCompleted: ScreenScale.setScreenSize(width, height)

    // The page under the views: a backdrop with a title and a few cards.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#0d2a5c" }
            GradientStop { position: 1; color: "#071530" }
        }
        Text {
            x: ScreenUtil.w(80)
            y: ScreenUtil.h(60)
            text: "课程列表"
            color: "white"
            font.pixelSize: ScreenUtil.sp(44)
            font.family: "HarmonyOS Sans Bold"
        }
        Row {
            x: ScreenUtil.w(80)
            y: ScreenUtil.h(180)
            spacing: ScreenUtil.w(40)
            visible: win.scene !== "pictures" && win.scene !== "lessonPieces"
            Repeater {
                model: ["数学", "物理", "化学", "英语"]
                Rectangle {
                    required property string modelData
                    width: ScreenUtil.w(400)
                    height: ScreenUtil.h(520)
                    radius: ScreenUtil.r(24)
                    color: Qt.rgba(1, 1, 1, 0.08)
                    border.color: Qt.rgba(0.12, 0.98, 1, 0.35)
                    Text {
                        anchors.centerIn: parent
                        text: parent.modelData
                        color: "white"
                        font.pixelSize: ScreenUtil.sp(40)
                    }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: win.scene === "netError" ? netError
                       : win.scene === "widgets" ? widgets
                       : win.scene === "pictures" ? pictures
                       : win.scene === "lessonPieces" ? lessonPieces : null
    }

    Component {
        id: lessonPieces
        LessonPiecesScene {}
    }

    Loader {
        objectName: "earlierPanels"
        anchors.fill: parent
        active: win.scene.startsWith("earlier-")
        sourceComponent: EarlierPanelsScene { mode: win.scene.slice("earlier-".length) }
    }

    Component {
        id: netError
        NetErrorDialog {
            anchors.fill: parent
        }
    }

    Component {
        id: widgets
        Item {
            Rectangle {
                x: ScreenUtil.w(80)
                y: ScreenUtil.h(760)
                width: ScreenUtil.w(520)
                height: ScreenUtil.h(220)
                radius: ScreenUtil.r(20)
                color: Qt.rgba(0.04, 0.08, 0.18, 0.85)
                Column {
                    anchors.centerIn: parent
                    spacing: ScreenUtil.h(24)
                    Repeater {
                        model: [{ label: "显示解析", on: true }, { label: "显示答案", on: false }]
                        Row {
                            required property var modelData
                            spacing: ScreenUtil.w(24)
                            Text {
                                width: ScreenUtil.w(200)
                                text: parent.modelData.label
                                color: "white"
                                font.pixelSize: ScreenUtil.sp(28)
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            CustomSwitch {
                                anchors.verticalCenter: parent.verticalCenter
                                value: parent.modelData.on
                                trackHeight: ScreenUtil.h(22)
                                thumbSize: ScreenUtil.h(24)
                            }
                            CustomSwitch {
                                anchors.verticalCenter: parent.verticalCenter
                                value: parent.modelData.on
                                trackHeight: ScreenUtil.h(36)
                                thumbSize: ScreenUtil.h(32)
                            }
                        }
                    }
                }
            }
            // Where the sign-in page puts the clock: near the lower right corner.
            ClockWidget {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: 120 * width / 230
                anchors.bottomMargin: 120 * width / 230
            }
        }
    }

    Component {
        id: pictures
        Flow {
            x: 40
            y: 140
            width: win.width - 80
            spacing: 24
            Repeater {
                model: ["toast_bg", "toast_bg_long", "dialog-bg", "cancel_button", "confirm_button",
                        "version/version_close", "dialog_close", "no_net", "time_out", "notifaction",
                        "hour_hand", "minute_hand", "clock_face", "second_hand"]
                Column {
                    required property string modelData
                    spacing: 6
                    Rectangle {
                        width: Math.min(picture.implicitWidth / 2, 420) + 16
                        height: picture.implicitHeight / 2 * (width - 16) / (picture.implicitWidth / 2) + 16
                        color: "#33ffffff"
                        Image {
                            id: picture
                            anchors.fill: parent
                            anchors.margins: 8
                            source: "qrc:/assets/images/" + parent.parent.modelData + ".png"
                            smooth: true
                            mipmap: true
                        }
                    }
                    Text { text: parent.modelData; color: "white"; font.pixelSize: 14 }
                }
            }
        }
    }

    // The quizzes: the lesson page's in a content area beside where the side panel stands,
    // and the earlier pages' box. The scene hands them their questions.
    Loader {
        anchors.fill: parent
        sourceComponent: win.scene === "quiz" ? lessonQuiz : win.scene === "quizFirst" ? earlierQuiz : null
    }

    // The lesson page's backdrop under the quiz's see-through panel.
    component QuizBackdrop: Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#0b1f4f" }
            GradientStop { position: 1; color: "#050d24" }
        }
    }

    Component {
        id: lessonQuiz
        QuizBackdrop {
            AnswerResultWidget {
                objectName: "quiz"
                x: ScreenUtil.w(40)
                y: ScreenUtil.h(130)
                width: ScreenUtil.w(1380)
                height: ScreenUtil.h(910)
            }
        }
    }

    Component {
        id: earlierQuiz
        QuizBackdrop {
            AnswerResultWidgetFirst {
                objectName: "quiz"
                x: ScreenUtil.w(40)
                y: ScreenUtil.h(150)
                width: implicitWidth
                height: implicitHeight
            }
        }
    }

    RouteHost {
        anchors.fill: parent
        transitionDuration: 0
    }

    ToastOverlay {
        anchors.fill: parent
    }
}
