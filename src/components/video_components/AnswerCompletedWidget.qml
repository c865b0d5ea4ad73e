import QtQuick
import Kalvo
import Kalvo.Core

// The summary after the last question of a quiz: the accuracy counted up once it is first
// drawn, the right and wrong counts, and a number per question coloured by result. A tap on
// a number says which (tapQuestion). It keeps what it was made with.
Item {
    id: root

    property int totalQuestions: 0
    property int correctCount: 0
    // 0-based indexes of the questions answered wrong and of those answered right.
    property var errorList: []
    property var correctList: []
    signal tapQuestion(int index)

    readonly property AnswerCompletedState summary: summaryState

    AnswerCompletedState {
        id: summaryState
        totalQuestions: root.totalQuestions
        correctCount: root.correctCount
        errorList: root.errorList
        correctList: root.correctList
    }

    // Its first turn comes once the first frame is drawn: the count-up starts there.
    FrameAnimation {
        running: !summaryState.countDone && root.visible
        onTriggered: {
            summaryState.startCount();
            summaryState.tick();
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 15
        color: "#266F9FFF"
    }

    Text {
        objectName: "heading"
        anchors.horizontalCenter: parent.horizontalCenter
        y: ScreenUtil.h(132)
        text: "恭喜完成答题"
        color: "#1EF9FF"
        font.pixelSize: ScreenUtil.sp(40)
        font.weight: Font.Bold
        font.family: "HarmonyOS Sans SC-Bold"
    }

    Image {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        y: ScreenUtil.h(170)
        width: ScreenUtil.w(555)
        height: ScreenUtil.h(328)
        source: "qrc:/assets/images/lesson/answer_completed_bg.png"
        smooth: true
        mipmap: true

        Column {
            anchors.centerIn: parent
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "正确率"
                color: "white"
                font.pixelSize: ScreenUtil.sp(22)
                font.family: "HarmonyOS Sans"
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                Text {
                    id: figure
                    objectName: "accuracy"
                    text: summaryState.shownAccuracy
                    color: summaryState.accuracyColor
                    font.pixelSize: ScreenUtil.sp(70)
                    font.weight: Font.Bold
                    font.family: "HarmonyOS Sans SC-Bold"
                }
                Text {
                    anchors.baseline: figure.baseline
                    text: "%"
                    color: summaryState.accuracyColor
                    font.pixelSize: ScreenUtil.sp(35)
                    font.weight: Font.Bold
                    font.family: "HarmonyOS Sans SC-Bold"
                }
            }
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: ScreenUtil.h(450)

        Item {
            width: 1
            height: ScreenUtil.h(10)
        }
        // The labels, upper corners rounded.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: ScreenUtil.w(380)
            height: ScreenUtil.h(53)
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + radius
                radius: ScreenUtil.r(20)
                color: "#3DFFFFFF"
            }
            Row {
                anchors.fill: parent
                Heading {
                    picture: "answer_completed_correct"
                    caption: "正确"
                    ink: "#84FFA5"
                }
                Heading {
                    picture: "answer_completed_wrong"
                    caption: "错误"
                    ink: "#FF477F"
                }
            }
        }
        // The counts, lower corners rounded, halves split by a short rule.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: ScreenUtil.w(380)
            height: ScreenUtil.h(86)
            clip: true
            Rectangle {
                y: -radius
                width: parent.width
                height: parent.height + radius
                radius: ScreenUtil.r(20)
                color: "#1AFFFFFF"
            }
            Row {
                anchors.fill: parent
                Count {
                    objectName: "rightCount"
                    value: summaryState.correctCount
                    ink: "#84FFA5"
                }
                Count {
                    objectName: "wrongCount"
                    value: summaryState.wrongCount
                    ink: "#FF477F"
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: Math.max(1, ScreenUtil.w(1))
                height: parent.height - 2 * ScreenUtil.h(20)
                color: "#26FFFFFF"
            }
        }
        Item {
            width: 1
            height: ScreenUtil.h(48)
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            Rule {}
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: " 点击对应题号查看答案 "
                color: "#80FFFFFF"
                font.pixelSize: ScreenUtil.sp(20)
            }
            Rule {}
        }
        Item {
            width: 1
            height: ScreenUtil.h(28)
        }
        // A row of numbers; it scrolls sideways when there are more than fit.
        ListView {
            id: numbers
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(contentWidth, root.width - 2 * ScreenUtil.w(40))
            height: ScreenUtil.w(60)
            orientation: ListView.Horizontal
            interactive: contentWidth > width
            boundsBehavior: Flickable.StopAtBounds
            clip: interactive
            model: summaryState.numbers
            delegate: Item {
                id: number
                required property int index
                required property int tone
                required property color fill
                required property color ink
                readonly property bool marked: tone !== QuestionNumberModel.NoTone

                objectName: "number" + (index + 1)
                width: marked ? ScreenUtil.w(80) : ScreenUtil.w(50)
                height: ListView.view.height
                Rectangle {
                    anchors.centerIn: parent
                    width: number.marked ? ScreenUtil.w(60) : ScreenUtil.w(50)
                    height: width
                    radius: width / 2
                    color: number.fill
                    Text {
                        anchors.centerIn: parent
                        text: number.index + 1
                        color: number.ink
                        font.pixelSize: number.marked ? ScreenUtil.sp(30) : 14
                        font.family: number.marked ? "HarmonyOS Sans Bold" : "HarmonyOS Sans"
                    }
                }
                TapHandler {
                    onTapped: root.tapQuestion(number.index)
                }
            }
        }
    }

    component Heading: Item {
        id: heading
        property string picture
        property string caption
        property color ink
        width: ScreenUtil.w(190)
        height: parent.height
        Row {
            anchors.centerIn: parent
            spacing: ScreenUtil.w(8)
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenUtil.w(24)
                height: width
                source: "qrc:/assets/images/lesson/" + heading.picture + ".png"
                smooth: true
                mipmap: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: heading.caption
                color: heading.ink
                font.pixelSize: ScreenUtil.sp(22)
                font.family: "HarmonyOS Sans"
            }
        }
    }

    component Count: Item {
        id: count
        property int value
        property color ink
        width: ScreenUtil.w(190)
        height: parent.height
        Text {
            anchors.centerIn: parent
            text: count.value
            color: count.ink
            font.pixelSize: ScreenUtil.sp(37)
            font.weight: Font.Bold
            font.family: "HarmonyOS Sans SC-Bold"
        }
    }

    component Rule: Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: ScreenUtil.w(50)
        height: Math.max(1, ScreenUtil.h(1))
        color: "#80FFFFFF"
    }
}
