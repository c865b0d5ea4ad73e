import QtQuick
import Kalvo
import Kalvo.Core

// "答题卡" with its switch, and under it, while the switch is on, every question's answer.
// The card grows and shrinks at its bottom edge, so the switch stays where it was tapped.
Item {
    id: card
    property ReviewBookPageState page

    height: column.height

    Column {
        id: column
        width: parent.width
        spacing: ScreenUtil.h(20)

        Row {
            spacing: ScreenUtil.w(20)
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "答题卡"
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(20)
            }
            CustomSwitch {
                objectName: "answerSwitch"
                anchors.verticalCenter: parent.verticalCenter
                value: card.page ? card.page.answerSwitch : false
                activeThumbColor: "white"
                inactiveThumbColor: "white"
                activeTrackColor: "#FF6900"
                inactiveTrackColor: Qt.rgba(0x9E / 255, 0x9E / 255, 0x9E / 255, 0.3)
                thumbSize: ScreenUtil.h(24)
                trackHeight: ScreenUtil.h(22)
                onChanged: on => card.page.answerSwitchChanged(on)
            }
        }

        Repeater {
            model: card.page ? card.page.answers : null
            delegate: SolutionHtmlWidget {
                required property string text
                x: ScreenUtil.w(30)
                width: column.width - x
                html: text
                color: "white"
                fontSize: ScreenUtil.sp(22)
                fontFamily: "Italic"
                textAlign: Text.AlignLeft
                lineHeight: 1.6
                maxLines: 140
            }
        }
    }
}
