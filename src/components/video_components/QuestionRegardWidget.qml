import QtQuick
import Kalvo
import Kalvo.Core

// The questions of an exercise item as they were asked: a single-choice question with its
// lettered options, any other with its worked explanation.
//
//     QuestionRegardWidget { index: page.index }   // the item's position in the holder's list
Item {
    id: panel
    property int index

    implicitHeight: blocks.height

    // Only the top corners are round: the lower ones are cut off below the box.
    Item {
        x: ScreenUtil.w(62)
        width: panel.width - ScreenUtil.w(62 + 61)
        height: blocks.height
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: ScreenUtil.r(15)
            color: Qt.rgba(1, 1, 1, 0.1)
        }

        Column {
            id: blocks
            width: parent.width

            Repeater {
                model: EarlierQuestionModel { itemIndex: panel.index }

                delegate: Column {
                    id: block
                    required property int index
                    required property string caption
                    required property string explains
                    required property bool isChoice
                    required property var options

                    objectName: "questionBlock_" + index
                    width: blocks.width
                    topPadding: ScreenUtil.h(16)
                    bottomPadding: ScreenUtil.h(16)
                    spacing: ScreenUtil.h(12)

                    Row {
                        x: ScreenUtil.w(40)
                        width: parent.width - ScreenUtil.w(80)
                        spacing: ScreenUtil.w(8)
                        Text {
                            id: number
                            text: "练" + (block.index + 1) + "."
                            color: "white"
                            font.family: "HarmonyOS Sans"
                            font.pixelSize: ScreenUtil.sp(22)
                        }
                        SolutionHtmlWidget {
                            width: parent.width - number.width - parent.spacing
                            html: block.caption
                            color: "white"
                            fontFamily: "HarmonyOS Sans"
                        }
                    }
                    Repeater {
                        model: block.isChoice ? block.options : ["解：" + block.explains]
                        delegate: SolutionHtmlWidget {
                            required property string modelData
                            objectName: "questionLine"
                            x: ScreenUtil.w(86)
                            width: block.width - ScreenUtil.w(172)
                            html: modelData
                            color: "white"
                            fontFamily: "HarmonyOS Sans"
                        }
                    }
                }
            }
        }
    }
}
