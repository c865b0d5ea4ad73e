import QtQuick
import Kalvo
import Kalvo.Core

// Lines where text meets pictures and small formulas: an answer of the AI teacher with a
// picture in its sentence, and options drawn as formulas beside their letters.
Window {
    id: window
    color: "#0B1A3A"
    title: "layout sheet"

    Column {
        x: ScreenUtil.w(40)
        y: ScreenUtil.h(24)
        width: ScreenUtil.w(1400)
        spacing: ScreenUtil.h(30)

        Row {
            spacing: ScreenUtil.w(40)
            Repeater {
                // The picture fits after the text before it; in the narrower one it goes to a
                // line of its own.
                model: [ScreenUtil.w(700), ScreenUtil.w(405)]
                delegate: Rectangle {
                    required property real modelData
                    width: modelData
                    height: answer.height + ScreenUtil.h(40)
                    radius: ScreenUtil.r(15)
                    color: "#22FFFFFF"
                    SolutionHtmlWidget {
                        id: answer
                        x: ScreenUtil.w(20)
                        y: ScreenUtil.h(20)
                        width: parent.width - ScreenUtil.w(40)
                        fontFamily: "Italic"
                        html: "好的，我们一步一步来。第一步，读题：找出已知条件和要求的量。第二步，想一想能用哪条定理，比如直角三角形里的勾股定理 <tex>a^2+b^2=c^2</tex>，看看这张图<img src=\"" + pictureBase + "triangle.png\" alt=\"Image\" /> 把量对应上。第三步，把已知量代进去计算，最后别忘了检查单位和结果是否合理。"
                    }
                }
            }
        }

        OptionLayoutWidget {
            width: parent.width
            options: ["<tex>-6</tex>", "<tex>x=5</tex>", "<tex>30^\\circ</tex>", "<tex>6</tex>"]
        }

        OptionLayoutWidget {
            width: parent.width
            options: ["<tex>-6</tex> 和 6", "<tex>x=5</tex> 时成立", "<tex>\\angle A=30^\\circ</tex>", "以上都不对"]
        }
    }
}
