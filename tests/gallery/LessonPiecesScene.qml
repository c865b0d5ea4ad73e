import QtQuick
import Kalvo

// The lesson page's small pieces side by side: the AI teacher's head in each of its states,
// the title icons, and the AI panel's border at three moments of its pulse.
Item {
    id: scene

    Row {
        x: ScreenUtil.w(80)
        y: ScreenUtil.h(180)
        spacing: ScreenUtil.w(40)
        Repeater {
            model: ["空闲", "回答中", "无操作", "点击"]
            Column {
                id: headColumn
                required property int index
                required property string modelData
                spacing: ScreenUtil.h(8)
                AiHeadGifWidget {
                    width: implicitWidth
                    height: implicitHeight
                    status: headColumn.index
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: headColumn.modelData
                    color: "white"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(22)
                }
            }
        }
    }

    Grid {
        x: ScreenUtil.w(80)
        y: ScreenUtil.h(480)
        columns: 3
        spacing: ScreenUtil.w(30)
        Repeater {
            model: ["knowledge", "example", "method", "summary", "explain"]
            VideoGifWidget {
                required property string modelData
                width: implicitWidth
                height: implicitHeight
                name: modelData
            }
        }
    }

    Row {
        x: ScreenUtil.w(1000)
        y: ScreenUtil.h(120)
        spacing: ScreenUtil.w(40)
        Repeater {
            model: [0.05, 0.5, 1.0]
            // A stand-in for the AI panel's frame, with its border at one value of the pulse.
            Item {
                id: panel
                required property real modelData
                width: ScreenUtil.w(250)
                height: ScreenUtil.h(800)
                GradientBorderPainter {
                    anchors.fill: parent
                    radius: ScreenUtil.r(15)
                    strokeWidth: 4
                    animationValue: panel.modelData
                }
                Rectangle {
                    anchors.fill: parent
                    radius: ScreenUtil.r(15)
                    color: Qt.rgba(0.1, 0.35, 0.8, 0.25)
                    border.color: Qt.rgba(0.12, 0.98, 1, 0.5)
                    border.width: 1
                }
                Text {
                    anchors.centerIn: parent
                    text: panel.modelData.toFixed(2)
                    color: "white"
                    font.pixelSize: ScreenUtil.sp(28)
                }
            }
        }
    }
}
