import QtQuick
import Qt5Compat.GraphicalEffects
import Kalvo
import Kalvo.Core

// The countdown of an exercise item before its answers are shown: its time limit counted down
// over the timer picture, and "对答案". Each new panel counts from the limit again.
//
//     CountdownWidget { index: page.index }   // the item's position in the holder's list
Item {
    id: panel
    property int index

    readonly property CountdownWidgetState state: countdown

    implicitWidth: column.width + ScreenUtil.w(30 + 60)
    implicitHeight: column.height + ScreenUtil.h(80)

    CountdownWidgetState {
        id: countdown
        index: panel.index
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: ScreenUtil.w(30)
        radius: 15
        color: "#4D000000"

        Column {
            id: column
            anchors.centerIn: parent
            spacing: ScreenUtil.h(160)

            Image {
                width: ScreenUtil.w(620)
                height: ScreenUtil.w(300)
                source: "qrc:/assets/images/lesson/lesson_timer.png"
                Text {
                    id: time
                    objectName: "countdownTime"
                    anchors.centerIn: parent
                    text: countdown.timeText
                    color: "#1EF9FF"
                    font.family: "DIGITO"
                    font.pixelSize: ScreenUtil.sp(173)
                    layer.enabled: true
                    layer.effect: DropShadow {
                        horizontalOffset: 2
                        verticalOffset: 2
                        radius: 8
                        color: "#8A000000"
                    }
                }
            }
            GradientButton {
                objectName: "showAnswers"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "对答案"
                onClicked: countdown.showAnswers()
            }
        }
    }
}
