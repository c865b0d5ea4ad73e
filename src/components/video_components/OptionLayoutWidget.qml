import QtQuick
import Kalvo
import Kalvo.Core

// The options of a single-choice question under its stem: one row, two rows (the first
// holding the larger half) or one per line, by the widest option. Display only.
Item {
    id: root

    property var options: []
    property real marginLeft: 0
    property real marginRight: 0
    property real insetLeft: 0
    property real insetRight: 0

    readonly property OptionLayoutPlan plan: plan
    readonly property real layoutWidth: plan.availableWidth

    implicitHeight: column.implicitHeight

    OptionLayoutPlan {
        id: plan
        options: root.options || []
        parentWidth: root.width
        screenWidth: ScreenUtil.screenWidth
        insets: root.marginLeft + root.marginRight + root.insetLeft + root.insetRight
        measureFamily: "HarmonyOS Sans"
        measureSize: ScreenUtil.sp(28)
        padding: ScreenUtil.w(30)
        pictureExtra: ScreenUtil.w(50)
    }

    Column {
        id: column
        width: root.layoutWidth
        Repeater {
            model: plan.rows
            delegate: Row {
                id: row
                required property var modelData
                width: column.width
                Repeater {
                    model: row.modelData
                    delegate: SolutionHtmlWidget {
                        required property var modelData
                        width: row.width / row.modelData.length
                        html: modelData
                        color: "#FFFFFFFF"
                        fontFamily: "Italic"
                        textAlign: Text.AlignLeft
                        lineHeight: 1.6
                        maxLines: 140
                    }
                }
            }
        }
    }
}
