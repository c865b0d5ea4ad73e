import QtQuick
import Kalvo
import Kalvo.Core

// The answers of an exercise item's questions, each with the student's own mark (reported as
// it is given), its worked explanation to unfold, and its explanation videos to choose.
//
//     AnswerRegardWidget { pageState: page.pageState; lessonId: page.lessonId; index: page.index }
Column {
    id: panel
    // Takes the marks and taps.
    property EarlierPageState pageState
    property real lessonId
    // The exercise item's position in the holder's list.
    property int index

    readonly property color lightGreen: "#84FFA5"

    spacing: ScreenUtil.h(20)

    Repeater {
        model: EarlierQuestionModel { itemIndex: panel.index }

        delegate: Rectangle {
            id: card
            required property int index
            required property string solution
            required property string explains
            required property int mark
            required property bool solutionOpen
            required property var videoLabels

            objectName: "answerCard_" + index
            x: ScreenUtil.w(62)
            width: panel.width - ScreenUtil.w(62 + 106)
            height: cardColumn.height
            radius: 15
            color: Qt.rgba(1, 1, 1, 0.1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)

            Text {
                id: number
                x: ScreenUtil.w(20)
                y: ScreenUtil.h(24)
                text: "练" + (card.index + 1)
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(22)
            }

            Column {
                id: cardColumn
                anchors.left: number.right
                anchors.leftMargin: ScreenUtil.w(20)
                anchors.right: parent.right

                Item {
                    width: parent.width
                    height: Math.max(solutionText.height, controls.height) + ScreenUtil.h(48)

                    SolutionHtmlWidget {
                        id: solutionText
                        anchors.left: parent.left
                        anchors.right: controls.left
                        anchors.rightMargin: ScreenUtil.w(20)
                        y: ScreenUtil.h(24)
                        html: card.solution
                        color: panel.lightGreen
                        fontFamily: "HarmonyOS Sans"
                    }
                    Row {
                        id: controls
                        anchors.right: parent.right
                        anchors.rightMargin: ScreenUtil.w(20)
                        y: ScreenUtil.h(24)
                        spacing: ScreenUtil.w(24)

                        // The mark: the one given, or the two buttons to give one.
                        Item {
                            width: card.mark === 0 ? buttons.width : shownMark.width
                            height: Math.max(buttons.height, shownMark.height)
                            Image {
                                id: shownMark
                                objectName: "shownMark"
                                visible: card.mark !== 0
                                width: ScreenUtil.w(card.mark === 1 ? 49 : 30)
                                height: ScreenUtil.w(card.mark === 1 ? 42 : 33)
                                source: card.mark === 1 ? "qrc:/assets/images/lesson/correct_select.png"
                                                        : "qrc:/assets/images/lesson/error_select.png"
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: panel.pageState.markQuestion(panel.lessonId, panel.index, card.index, 0)
                                }
                            }
                            Row {
                                id: buttons
                                visible: card.mark === 0
                                spacing: ScreenUtil.w(12)
                                Image {
                                    objectName: "markRight"
                                    width: ScreenUtil.w(49)
                                    height: ScreenUtil.w(49)
                                    source: "qrc:/assets/images/lesson/correct_icon.png"
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: panel.pageState.markQuestion(panel.lessonId, panel.index, card.index, 1)
                                    }
                                }
                                Image {
                                    objectName: "markWrong"
                                    width: ScreenUtil.w(49)
                                    height: ScreenUtil.w(49)
                                    source: "qrc:/assets/images/lesson/error_icon.png"
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: panel.pageState.markQuestion(panel.lessonId, panel.index, card.index, 2)
                                    }
                                }
                            }
                        }

                        Column {
                            spacing: ScreenUtil.h(20)
                            visible: card.videoLabels.length > 0
                            Repeater {
                                model: card.videoLabels
                                delegate: Rectangle {
                                    id: videoCard
                                    required property int index
                                    required property string modelData
                                    objectName: "videoCard_" + index
                                    width: videoRow.width + ScreenUtil.w(32)
                                    height: Math.max(videoRow.height, ScreenUtil.h(40))
                                    radius: ScreenUtil.r(32)
                                    color: Qt.rgba(1, 1, 1, 0.15)
                                    Row {
                                        id: videoRow
                                        anchors.centerIn: parent
                                        spacing: ScreenUtil.w(6)
                                        Image {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: ScreenUtil.w(29)
                                            height: ScreenUtil.w(29)
                                            source: "qrc:/assets/images/lesson/video_icon.png"
                                        }
                                        Text {
                                            objectName: "videoLabel"
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: videoCard.modelData
                                            color: "white"
                                            font.family: "HarmonyOS Sans"
                                            font.pixelSize: ScreenUtil.sp(20)
                                        }
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: panel.pageState.selectVideoExplanation(panel.index, card.index, videoCard.index)
                                    }
                                }
                            }
                        }

                        Row {
                            objectName: "solutionToggle"
                            spacing: ScreenUtil.w(6)
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "解析"
                                color: Qt.rgba(1, 1, 1, 0.7)
                                font.family: "HarmonyOS Sans"
                                font.pixelSize: ScreenUtil.sp(20)
                            }
                            Image {
                                anchors.verticalCenter: parent.verticalCenter
                                width: ScreenUtil.w(13)
                                height: ScreenUtil.w(13)
                                source: "qrc:/assets/images/lesson/arrow_" + (card.solutionOpen ? "up" : "down") + ".png"
                            }
                            TapHandler { onTapped: panel.pageState.toggleSolution(panel.index, card.index) }
                        }
                    }
                }

                Rectangle {
                    visible: card.solutionOpen
                    width: parent.width
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.2)
                }
                Rectangle {
                    objectName: "explanation"
                    visible: card.solutionOpen
                    width: parent.width
                    height: visible ? explanation.height + ScreenUtil.h(48) : 0
                    color: Qt.rgba(0, 0, 0, 0.15)
                    Column {
                        id: explanation
                        x: ScreenUtil.w(20)
                        y: ScreenUtil.h(24)
                        width: parent.width - ScreenUtil.w(40)
                        spacing: ScreenUtil.h(12)
                        Rectangle {
                            width: chip.implicitWidth + ScreenUtil.w(24)
                            height: chip.implicitHeight + ScreenUtil.h(8)
                            radius: height / 2
                            color: Qt.rgba(0.518, 1, 0.647, 0.15)
                            Text {
                                id: chip
                                anchors.centerIn: parent
                                text: "解答"
                                color: panel.lightGreen
                                font.family: "HarmonyOS Sans"
                                font.pixelSize: ScreenUtil.sp(20)
                            }
                        }
                        SolutionHtmlWidget {
                            width: parent.width
                            html: card.explains
                            color: "white"
                            fontFamily: "HarmonyOS Sans"
                        }
                    }
                }
            }
        }
    }
}
