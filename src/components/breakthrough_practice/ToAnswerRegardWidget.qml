import QtQuick
import Kalvo
import Kalvo.Core

// The questions of the open practice, each a card with its number, the two self-marking
// buttons, the correct answer and the "解析" control that opens its stem, options and
// explanation. One explanation is open at a time; an opened one is brought into view.
ListView {
    id: answerList
    objectName: "questionList"

    // Sent with every mark.
    property real lessonId
    // 1 the standard practice, 2 a personal one.
    property int type

    clip: true
    topMargin: ScreenUtil.w(10)
    bottomMargin: ScreenUtil.w(30)
    boundsBehavior: Flickable.DragAndOvershootBounds
    flickableDirection: Flickable.VerticalFlick
    reuseItems: false
    model: PracticeQuestionModel {
        id: questionModel
        lessonId: answerList.lessonId
        type: answerList.type
        onOpened: row => scroller.bringIntoView(row)
    }

    AnswerListScroller {
        id: scroller
        list: answerList
    }

    delegate: Item {
        id: card
        required property int index
        required property string number
        required property string solution
        required property string stem
        required property var options
        required property string explains
        required property bool selectedCorrect
        required property bool selectedError
        required property bool selectedSolution

        objectName: "card_" + index
        width: answerList.width
        height: box.height + ScreenUtil.w(20)

        Rectangle {
            id: box
            x: ScreenUtil.w(30)
            y: ScreenUtil.w(20)
            width: card.width - ScreenUtil.w(60)
            height: cardSide.height
            radius: ScreenUtil.r(15)
            color: Qt.rgba(1, 1, 1, 0.15)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)
            clip: true

            Text {
                width: ScreenUtil.w(80)
                height: parent.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: card.number
                textFormat: Text.PlainText
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(22)
            }

            Column {
                id: cardSide
                x: ScreenUtil.w(80)
                width: box.width - x

                Rectangle {
                    id: head
                    objectName: "top_" + card.index + "_" + card.selectedSolution
                    width: cardSide.width
                    height: headRow.height + ScreenUtil.w(50)
                    color: Qt.rgba(0, 0, 0, 0.1)

                    Item {
                        id: headRow
                        y: ScreenUtil.w(25)
                        width: parent.width
                        height: Math.max(ScreenUtil.w(56), answer.height)

                        Image {
                            id: rightButton
                            objectName: "rightButton"
                            x: ScreenUtil.w(30)
                            anchors.verticalCenter: parent.verticalCenter
                            width: ScreenUtil.w(49)
                            height: ScreenUtil.w(49)
                            source: card.selectedCorrect ? "qrc:/assets/images/lesson/correct_select.png"
                                                         : "qrc:/assets/images/lesson/correct_unselect.png"
                            MouseArea {
                                anchors.fill: parent
                                enabled: !card.selectedCorrect
                                onClicked: questionModel.markRight(card.index)
                            }
                        }
                        Image {
                            id: wrongButton
                            objectName: "wrongButton"
                            anchors.left: rightButton.right
                            anchors.leftMargin: ScreenUtil.w(12)
                            anchors.verticalCenter: parent.verticalCenter
                            width: ScreenUtil.w(49)
                            height: ScreenUtil.w(49)
                            source: card.selectedError ? "qrc:/assets/images/lesson/error_select.png"
                                                       : "qrc:/assets/images/lesson/error_unselect.png"
                            MouseArea {
                                anchors.fill: parent
                                enabled: !card.selectedError
                                onClicked: questionModel.markWrong(card.index)
                            }
                        }
                        Rectangle {
                            id: divider
                            anchors.left: wrongButton.right
                            anchors.leftMargin: ScreenUtil.w(30)
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(1, ScreenUtil.w(1))
                            height: ScreenUtil.w(56)
                            color: Qt.rgba(1, 1, 1, 0.1)
                        }
                        SolutionHtmlWidget {
                            id: answer
                            objectName: "answer"
                            anchors.left: divider.right
                            anchors.leftMargin: ScreenUtil.w(30)
                            anchors.right: toggle.left
                            anchors.rightMargin: ScreenUtil.w(30)
                            anchors.verticalCenter: parent.verticalCenter
                            html: card.solution
                            color: "#84FFA5"
                            fontFamily: "HarmonyOS Sans"
                        }
                        Item {
                            id: toggle
                            objectName: "toggle"
                            anchors.right: parent.right
                            anchors.rightMargin: ScreenUtil.w(30)
                            anchors.verticalCenter: parent.verticalCenter
                            width: toggleRow.width
                            height: toggleRow.height
                            Row {
                                id: toggleRow
                                spacing: ScreenUtil.w(20)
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
                                    source: "qrc:/assets/images/lesson/arrow_" + (card.selectedSolution ? "up" : "down") + ".png"
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -ScreenUtil.w(10)
                                onClicked: questionModel.toggleSolution(card.index)
                            }
                        }
                    }
                }

                Rectangle {
                    visible: card.selectedSolution
                    width: cardSide.width
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.2)
                }

                // Made anew each time it opens, with fresh HTML views. A closed one takes no
                // room: a Loader keeps the size of the panel it last held.
                Loader {
                    objectName: "bottom_" + card.index + "_" + card.selectedSolution
                    active: card.selectedSolution
                    visible: active
                    width: cardSide.width
                    sourceComponent: Rectangle {
                        objectName: "panel"
                        width: cardSide.width
                        height: panelColumn.height + ScreenUtil.w(60)
                        color: Qt.rgba(0, 0, 0, 0.15)

                        Column {
                            id: panelColumn
                            x: ScreenUtil.w(30)
                            y: ScreenUtil.w(30)
                            width: parent.width - ScreenUtil.w(60)
                            spacing: ScreenUtil.w(20)

                            Chip {
                                text: "原题"
                                textColor: "white"
                                fill: Qt.rgba(1, 1, 1, 0.15)
                            }
                            SolutionHtmlWidget {
                                objectName: "stem"
                                width: panelColumn.width
                                html: card.stem
                                color: "white"
                                fontFamily: "Italic"
                            }
                            OptionLayoutWidget {
                                objectName: "options"
                                visible: card.options.length > 0
                                width: panelColumn.width
                                options: card.options
                                marginLeft: ScreenUtil.w(50)
                                marginRight: ScreenUtil.w(50)
                                insetLeft: ScreenUtil.w(30)
                                insetRight: ScreenUtil.w(30)
                            }
                            Item {
                                width: 1
                                height: ScreenUtil.w(55) - 2 * panelColumn.spacing
                            }
                            Chip {
                                text: "解析"
                                textColor: "#84FFA5"
                                fill: Qt.rgba(0x84 / 255, 1, 0xA5 / 255, 0.3)
                            }
                            SolutionHtmlWidget {
                                objectName: "explains"
                                width: panelColumn.width
                                html: card.explains
                                color: "#84FFA5"
                                fontFamily: "Italic"
                            }
                        }
                    }
                }
            }
        }
    }

    component Chip: Rectangle {
        id: chip
        property alias text: label.text
        property alias textColor: label.color
        property color fill
        color: fill
        radius: ScreenUtil.r(15)
        width: label.width + ScreenUtil.w(30)
        height: label.height + ScreenUtil.w(8)
        Text {
            id: label
            anchors.centerIn: parent
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(20)
        }
    }
}
