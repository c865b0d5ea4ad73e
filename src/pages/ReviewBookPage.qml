import QtQuick
import Kalvo
import Kalvo.Core

// The review book of one textbook: its lessons with their number of wrong questions on the
// left, and for the selected lesson the answer card and one card per wrong question.
Item {
    id: page
    required property real textbookId
    required property string subject
    // None when the pusher gives no lesson.
    required property var lessonId
    property int routeId

    ReviewBookPageState {
        id: pageState
        textbookId: page.textbookId
        subject: page.subject
        lessonId: page.lessonId
        routeId: page.routeId
    }
    readonly property ReviewBookProvider holder: pageState.holder

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/lesson/review_book_bg.png"
        fillMode: Image.PreserveAspectCrop
    }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        visible: !page.holder.isError

        Item {
            id: appBar
            y: ScreenUtil.h(37)
            width: parent.width
            height: ScreenUtil.h(49)
            BackControl {
                objectName: "backControl"
                x: ScreenUtil.w(37)
                anchors.verticalCenter: parent.verticalCenter
                onTapped: pageState.back()
            }
            Image {
                objectName: "printControl"
                anchors.right: parent.right
                anchors.rightMargin: ScreenUtil.w(30)
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenUtil.w(130)
                height: ScreenUtil.h(49)
                source: "qrc:/assets/images/lesson/print_icon.png"
                MouseArea {
                    anchors.fill: parent
                    onClicked: pageState.printTapped()
                }
            }
        }
        Rectangle {
            id: topLine
            y: appBar.y + appBar.height + ScreenUtil.h(26)
            width: parent.width
            height: Math.max(1, ScreenUtil.h(1))
            color: Qt.rgba(1, 1, 1, 0.1)
        }

        Item {
            id: body
            anchors.top: topLine.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            readonly property real share: (width - columnLine.width) / 6

            ListView {
                id: lessonColumn
                objectName: "lessonColumn"
                width: body.share
                height: parent.height
                clip: true
                leftMargin: ScreenUtil.w(20)
                rightMargin: ScreenUtil.w(20)
                topMargin: ScreenUtil.w(20)
                bottomMargin: ScreenUtil.w(20)
                spacing: ScreenUtil.w(8)
                boundsBehavior: Flickable.DragAndOvershootBounds
                flickableDirection: Flickable.VerticalFlick
                model: pageState.lessons
                delegate: Item {
                    id: row
                    required property int index
                    required property string title
                    required property int count
                    required property bool selected
                    objectName: "lessonRow_" + index
                    width: lessonColumn.width - lessonColumn.leftMargin - lessonColumn.rightMargin
                    height: ScreenUtil.w(60)

                    Rectangle {
                        anchors.fill: parent
                        visible: row.selected
                        radius: ScreenUtil.r(10)
                        color: Qt.rgba(1, 1, 1, 0.1)
                        border.width: Math.max(1, ScreenUtil.w(1))
                        border.color: Qt.rgba(1, 1, 1, 0.2)
                    }
                    Text {
                        objectName: "rowTitle"
                        anchors.left: parent.left
                        anchors.leftMargin: ScreenUtil.w(14)
                        anchors.right: countText.left
                        anchors.rightMargin: ScreenUtil.w(8)
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: row.selected ? "#FF6900" : Qt.rgba(1, 1, 1, 0.6)
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(20)
                    }
                    Row {
                        id: countText
                        objectName: "rowCount"
                        anchors.right: parent.right
                        anchors.rightMargin: ScreenUtil.w(14)
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            id: countNumber
                            text: row.count
                            color: Qt.rgba(1, 1, 1, 0.5)
                            font.family: "HarmonyOS Sans"
                            font.pixelSize: ScreenUtil.sp(18)
                        }
                        Text {
                            anchors.baseline: countNumber.baseline
                            text: "道"
                            color: Qt.rgba(1, 1, 1, 0.5)
                            font.family: "HarmonyOS Sans"
                            font.pixelSize: ScreenUtil.sp(10)
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: pageState.lessonTapped(row.index)
                    }
                }
            }
            Rectangle {
                id: columnLine
                anchors.left: lessonColumn.right
                width: Math.max(1, ScreenUtil.w(1))
                height: parent.height
                color: Qt.rgba(1, 1, 1, 0.1)
            }

            Item {
                id: right
                anchors.left: columnLine.right
                anchors.right: parent.right
                height: parent.height

                ListView {
                    id: cardList
                    objectName: "cardList"
                    anchors.fill: parent
                    visible: pageState.hasQuestions && !pageState.loading
                    clip: true
                    leftMargin: ScreenUtil.w(30)
                    rightMargin: ScreenUtil.w(30)
                    topMargin: ScreenUtil.w(20)
                    bottomMargin: ScreenUtil.w(30)
                    spacing: ScreenUtil.w(20)
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    flickableDirection: Flickable.VerticalFlick
                    cacheBuffer: ScreenUtil.h(600)
                    model: pageState.cards
                    // Another lesson starts at its answer card.
                    readonly property int lesson: pageState.selectedIndex
                    onLessonChanged: positionViewAtBeginning()
                    delegate: Loader {
                        id: slot
                        required property bool isAnswerCard
                        required property int question
                        required property string day
                        required property string source
                        required property string knowledge
                        required property string stem
                        required property var options
                        required property int stars
                        required property var reasonFlags
                        objectName: isAnswerCard ? "answerCard" : "questionCard_" + question
                        width: cardList.width - cardList.leftMargin - cardList.rightMargin
                        sourceComponent: isAnswerCard ? answerCard : questionCard

                        Component {
                            id: answerCard
                            ReviewAnswerCard {
                                page: pageState
                                width: slot.width
                            }
                        }
                        Component {
                            id: questionCard
                            ReviewQuestionCard {
                                page: pageState
                                width: slot.width
                                question: slot.question
                                day: slot.day
                                source: slot.source
                                knowledge: slot.knowledge
                                stem: slot.stem
                                options: slot.options
                                stars: slot.stars
                                reasonFlags: slot.reasonFlags
                            }
                        }
                    }
                }

                // The wait for this visit's book, never shown as an empty one.
                StepSpinner {
                    objectName: "spinner"
                    anchors.centerIn: parent
                    width: ScreenUtil.w(96)
                    height: ScreenUtil.w(96)
                    running: pageState.loading
                    visible: pageState.loading
                    color: "#1EF9FF"
                }

                Column {
                    objectName: "emptyState"
                    anchors.centerIn: parent
                    visible: !pageState.hasQuestions && !pageState.loading
                    spacing: ScreenUtil.w(12)
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: ScreenUtil.w(86)
                        height: ScreenUtil.w(91)
                        source: "qrc:/assets/images/lesson/no_question.png"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "暂无错题"
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(18)
                    }
                }
            }
        }
    }

    // Over the whole page, without the app bar, while the last load failed.
    NetErrorDialog {
        objectName: "netError"
        anchors.fill: parent
        visible: page.holder.isError
        onRetry: pageState.getReviewBookList()
        onClose: pageState.closePage()
    }
}
