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

    // Sized at once from its cells, not at the next polish as positioners are, so that a
    // list knows a card's height as soon as the card is made.
    implicitHeight: rows.childrenRect.height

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

    // The rows one under the other, each as tall as its tallest cell; the cells of a row
    // side by side, each an equal share of its width, aligned at their tops.
    Item {
        id: rows
        width: root.layoutWidth
        Repeater {
            id: rowRepeater
            model: plan.rows
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property Item above: index > 0 ? rowRepeater.itemAt(index - 1) : null
                y: above ? above.y + above.height : 0
                width: rows.width
                height: childrenRect.height
                Repeater {
                    model: row.modelData
                    delegate: SolutionHtmlWidget {
                        required property var modelData
                        required property int index
                        x: index * width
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
