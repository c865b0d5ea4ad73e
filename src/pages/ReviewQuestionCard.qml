import QtQuick
import Kalvo
import Kalvo.Core

// One wrong question: on the left its date, proficiency stars and error reasons; on the
// right its source, knowledge point, stem and, for a single-choice question, its options.
Item {
    id: card
    property ReviewBookPageState page
    property int question
    property string day
    property string source
    property string knowledge
    property string stem
    property var options: []
    property int stars
    property var reasonFlags: []

    height: Math.max(leftPanel.height, rightPanel.height)

    Rectangle {
        anchors.fill: parent
        radius: ScreenUtil.r(15)
        color: Qt.rgba(0.04, 0.05, 0.12, 0.55)
        border.width: Math.max(1, ScreenUtil.w(1))
        border.color: Qt.rgba(1, 1, 1, 0.15)
    }

    Column {
        id: leftPanel
        width: ScreenUtil.w(176)
        padding: ScreenUtil.w(16)
        spacing: ScreenUtil.h(12)

        Row {
            Text {
                text: "日期："
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(18)
            }
            Text {
                objectName: "day"
                text: card.day
                textFormat: Text.PlainText
                color: "#FFE640"
                font.family: "QUILLPEN"
                font.pixelSize: ScreenUtil.sp(18)
            }
        }
        Row {
            spacing: ScreenUtil.w(5)
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "熟练度："
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(18)
            }
            Repeater {
                model: 3
                delegate: Image {
                    id: star
                    required property int index
                    objectName: "star_" + index
                    anchors.verticalCenter: parent.verticalCenter
                    width: ScreenUtil.w(17)
                    height: ScreenUtil.w(17)
                    source: index < card.stars ? "qrc:/assets/images/lesson/star_select.png"
                                               : "qrc:/assets/images/lesson/star_unselect.png"
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -ScreenUtil.w(2)
                        onClicked: card.page.starTapped(card.question, star.index)
                    }
                }
            }
        }
        Rectangle {
            width: ScreenUtil.w(126)
            height: Math.max(1, ScreenUtil.h(1))
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        Text {
            text: "错因分析："
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(14)
        }
        Column {
            width: leftPanel.width - 2 * leftPanel.padding
            spacing: ScreenUtil.h(8)
            // The labels stay while the flags change, so a quick second tap lands on the same row.
            Repeater {
                model: card.page ? card.page.reasonStrList : []
                delegate: Item {
                    id: reason
                    required property int index
                    required property string modelData
                    readonly property bool selected: card.reasonFlags[index] === true
                    objectName: "reason_" + index
                    width: parent.width
                    height: label.height
                    Text {
                        id: label
                        text: reason.modelData
                        color: reason.selected ? "#FF6900" : Qt.rgba(1, 1, 1, 0.7)
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(18)
                    }
                    Image {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(15)
                        height: ScreenUtil.w(15)
                        source: "qrc:/assets/images/lesson/reson_" + (reason.selected ? "" : "un") + "select.png"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: card.page.reasonTapped(card.question, reason.index)
                    }
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.left: leftPanel.right
        width: Math.max(1, ScreenUtil.w(1))
        height: card.height
        color: Qt.rgba(1, 1, 1, 0.1)
    }

    Item {
        id: rightPanel
        anchors.left: divider.right
        anchors.right: parent.right
        height: Math.max(ScreenUtil.h(400), rightColumn.height + 2 * rightColumn.y)

        // Rounded at the right only: the left corners lie outside the clip.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                x: -radius
                width: parent.width + radius
                height: parent.height
                radius: ScreenUtil.r(15)
                color: Qt.rgba(1, 1, 1, 0.15)
            }
        }

        Column {
            id: rightColumn
            x: ScreenUtil.w(24)
            y: ScreenUtil.h(20)
            width: parent.width - 2 * x
            spacing: ScreenUtil.h(14)

            Row {
                spacing: ScreenUtil.w(12)
                Text {
                    objectName: "source"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "来源：" + card.source
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(18)
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(1, ScreenUtil.w(1))
                    height: ScreenUtil.h(17)
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                Text {
                    objectName: "knowledge"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "知识点：" + card.knowledge
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(18)
                }
            }
            SolutionHtmlWidget {
                objectName: "stem"
                width: rightColumn.width
                html: card.stem
                color: "white"
                fontSize: ScreenUtil.sp(20)
                fontFamily: "Italic"
                textAlign: Text.AlignLeft
                lineHeight: 1.6
                maxLines: 140
            }
            // By count, so a change of stars or reasons keeps the option views as they are.
            Repeater {
                model: card.options.length
                delegate: SolutionHtmlWidget {
                    required property int index
                    width: rightColumn.width
                    html: card.options[index] || ""
                    color: "white"
                    fontSize: ScreenUtil.sp(20)
                    fontFamily: "HarmonyOS Sans"
                    textAlign: Text.AlignLeft
                    lineHeight: 1.6
                    maxLines: 140
                }
            }
        }
    }
}
