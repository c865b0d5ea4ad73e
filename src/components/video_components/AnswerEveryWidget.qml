import QtQuick
import Kalvo
import Kalvo.Core

// The review of a finished quiz: the score band and the counts, a chip per question, and
// the chosen question with its options and its right answer. Only a chip changes the
// question shown; there is no way back to the summary.
Item {
    id: root

    property int totalQuestions: 0
    property int correctCount: 0
    // The quiz's question maps.
    property var questions: []
    property var errorList: []
    property var correctList: []
    property int initialIndex: 0

    readonly property AnswerEveryState review: reviewState

    AnswerEveryState {
        id: reviewState
        totalQuestions: root.totalQuestions
        correctCount: root.correctCount
        questions: root.questions
        errorList: root.errorList
        correctList: root.correctList
        initialIndex: root.initialIndex
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: ScreenUtil.w(44)

        Item {
            id: header
            width: parent.width
            height: Math.max(title.height, ScreenUtil.h(40))
            Text {
                id: title
                x: ScreenUtil.w(30)
                anchors.verticalCenter: parent.verticalCenter
                text: "恭喜完成答题"
                color: "#1EF9FF"
                font.pixelSize: ScreenUtil.sp(26)
                font.family: "HarmonyOS Sans"
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                Figure {
                    objectName: "score"
                    picture: reviewState.scorePicture
                    caption: reviewState.scoreText
                    ink: reviewState.scoreColor
                }
                Gap {}
                Rule {}
                Gap {}
                Figure {
                    picture: "assets/images/lesson/right.png"
                    caption: reviewState.rightText
                    ink: "#84FFA5"
                }
                Gap {}
                Rule {}
                Gap {}
                Figure {
                    picture: "assets/images/lesson/wrong.png"
                    caption: reviewState.wrongText
                    ink: "#FF477F"
                }
                Gap {}
            }
        }

        Rectangle {
            id: divider
            y: header.height + ScreenUtil.h(30)
            width: parent.width
            height: Math.max(1, ScreenUtil.h(1))
            color: "#33FFFFFF"
        }

        // The chips, spread over the width with equal gaps, the first and the last at the
        // ends; past what fits they scroll sideways.
        Flickable {
            id: chipStrip
            readonly property real cellWidth: ScreenUtil.w(100)
            readonly property real gap: chips.count > 1 ? Math.max(0, (width - chips.count * cellWidth) / (chips.count - 1)) : 0
            x: ScreenUtil.w(160)
            y: divider.y + divider.height + ScreenUtil.h(30)
            width: parent.width - 2 * x
            height: ScreenUtil.w(80) + 2 * ScreenUtil.h(16)
            contentWidth: chipRow.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width + 0.5
            clip: interactive
            Row {
                id: chipRow
                x: chips.count === 1 ? (chipStrip.width - width) / 2 : 0
                height: parent.height
                spacing: chipStrip.gap
                Repeater {
                    id: chips
                    model: reviewState.chips
                    delegate: Item {
                        id: chip
                        required property int index
                        required property int tone
                        required property bool current
                        required property color fill
                        required property color ink
                        required property color border
                        readonly property bool marked: tone !== QuestionNumberModel.NoTone

                        objectName: "chip" + (index + 1)
                        width: chipStrip.cellWidth
                        height: chipRow.height
                        Rectangle {
                            anchors.centerIn: parent
                            width: chip.current ? ScreenUtil.w(80) : ScreenUtil.w(60)
                            height: width
                            radius: chip.current && chip.marked ? ScreenUtil.w(40) : ScreenUtil.w(35)
                            color: chip.fill
                            border.width: chip.border.a > 0 ? Math.max(1, ScreenUtil.w(1)) : 0
                            border.color: chip.border
                            Text {
                                anchors.centerIn: parent
                                text: chip.index + 1
                                color: chip.ink
                                font.pixelSize: chip.current ? ScreenUtil.sp(40) : ScreenUtil.sp(30)
                                font.family: "HarmonyOS Sans Bold"
                            }
                        }
                        TapHandler {
                            onTapped: reviewState.select(chip.index)
                        }
                    }
                }
            }
        }

        // The question chosen; a long one scrolls.
        Flickable {
            id: cardScroll
            x: ScreenUtil.w(160)
            y: chipStrip.y + chipStrip.height + ScreenUtil.h(20)
            width: parent.width - 2 * x
            height: Math.max(0, parent.height - y)
            contentHeight: card.height
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height + 0.5
            clip: true

            Rectangle {
                id: card
                objectName: "questionCard"
                width: cardScroll.width
                height: content.height + 2 * ScreenUtil.h(44)
                radius: ScreenUtil.r(20)
                color: "#26FFFFFF"

                Column {
                    id: content
                    x: ScreenUtil.w(60)
                    y: ScreenUtil.h(44)
                    width: card.width - 2 * x
                    spacing: ScreenUtil.h(20)

                    Rectangle {
                        width: tag.implicitWidth + 2 * ScreenUtil.w(14)
                        height: tag.implicitHeight + 2 * ScreenUtil.h(2)
                        radius: ScreenUtil.r(32)
                        color: "#26FFFFFF"
                        border.width: Math.max(1, ScreenUtil.w(1))
                        border.color: "#26FFFFFF"
                        Text {
                            id: tag
                            anchors.centerIn: parent
                            text: "原题"
                            color: "white"
                            font.pixelSize: ScreenUtil.sp(20)
                            font.family: "HarmonyOS Sans"
                        }
                    }
                    SolutionHtmlWidget {
                        objectName: "reviewStem"
                        width: parent.width
                        html: reviewState.caption
                        color: "white"
                        fontFamily: "HarmonyOS Sans"
                        textAlign: Text.AlignLeft
                    }
                    Repeater {
                        model: reviewState.options
                        delegate: SolutionHtmlWidget {
                            required property string text
                            width: content.width
                            html: text
                            color: "white"
                            fontSize: ScreenUtil.sp(22)
                            fontFamily: "HarmonyOS Sans"
                            textAlign: Text.AlignLeft
                        }
                    }
                    Item {
                        width: parent.width
                        height: Math.max(1, ScreenUtil.h(1)) + 2 * ScreenUtil.h(30) - 2 * content.spacing
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: Math.max(1, ScreenUtil.h(1))
                            color: "#1AFFFFFF"
                        }
                    }
                    Text {
                        objectName: "answer"
                        width: parent.width
                        text: reviewState.answerText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#84FFA5"
                        font.pixelSize: ScreenUtil.sp(22)
                        font.family: "HarmonyOS Sans"
                    }
                }
            }
        }
    }

    component Figure: Row {
        id: figure
        property string picture
        property string caption
        property color ink
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        spacing: ScreenUtil.w(6)
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.w(24)
            height: width
            source: figure.picture ? "qrc:/" + figure.picture : ""
            smooth: true
            mipmap: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: figure.caption
            color: figure.ink
            font.pixelSize: ScreenUtil.sp(24)
            font.family: "HarmonyOS Sans Bold"
        }
    }

    component Gap: Item {
        width: ScreenUtil.w(30)
        height: 1
    }

    component Rule: Rectangle {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: Math.max(1, ScreenUtil.w(1))
        height: ScreenUtil.h(21)
        color: "#33FFFFFF"
    }
}
