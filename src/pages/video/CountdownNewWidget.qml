import QtQuick
import Kalvo
import Kalvo.Core

// An exercise item before its answers are opened: the time limit counting down over the timer
// picture, and the button that opens the answer review and the AI teacher.
Item {
    id: root

    // The lesson item and its position in the holder's list; the page makes a new view for
    // every item.
    property var item
    property int index: -1
    // For the page's side-panel switch; the answer button makes that switch itself.
    signal toAI()

    readonly property CountdownNewWidgetState countdown: countdownState

    CountdownNewWidgetState {
        id: countdownState
        index: root.index
    }
    Component.onCompleted: countdownState.start()

    Rectangle {
        anchors.fill: parent
        radius: ScreenUtil.r(24)
        color: Qt.rgba(0.16, 0.42, 0.95, 0.18)
        border.width: ScreenUtil.w(1)
        border.color: Qt.rgba(0.45, 0.75, 1, 0.3)
    }

    Column {
        anchors.centerIn: parent
        spacing: ScreenUtil.h(60)

        Item {
            width: ScreenUtil.w(620)
            height: ScreenUtil.w(300)
            anchors.horizontalCenter: parent.horizontalCenter

            // A large picture, decoded off the UI thread: it may come a frame after the digits.
            Image {
                anchors.fill: parent
                source: "qrc:/assets/images/lesson/lesson_timer.png"
                sourceSize.width: width
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Text {
                objectName: "countdownText"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: ScreenUtil.w(16)
                text: countdownState.displayText
                color: "#1EF9FF"
                font.family: "DIGITO"
                font.pixelSize: ScreenUtil.sp(173)
            }
        }

        Rectangle {
            objectName: "regardAnswerButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: ScreenUtil.w(350)
            height: ScreenUtil.w(80)
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#2F7BFF" }
                GradientStop { position: 1; color: "#19C7FF" }
            }

            Row {
                anchors.centerIn: parent
                spacing: ScreenUtil.w(8)
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "对答案"
                    color: "white"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    sourceSize.width: 48
                    sourceSize.height: 48
                    source: "qrc:/assets/images/lesson/lesson_answer_arrow.png"
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: countdownState.regardAnswer()
            }
        }
    }
}
