import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Kalvo
import Kalvo.Core

// The answer review of an exercise item: every question with its answer key and the
// student's own right and wrong marks, each reported; one solution open at a time, with the
// stem, the options, the worked answer and the explanation videos.
Item {
    id: root

    // The exercise's questions as the page has them; the cards read them from the holder.
    property var questionList
    property real lessonId
    property int index: -1
    // A video card was tapped: the page plays the entry in the exercise-video dialog.
    signal playVideo(var entry)

    readonly property AnswerRegardNewWidgetState review: reviewState
    readonly property ListView list: cards

    AnswerRegardNewWidgetState {
        id: reviewState
        index: root.index
        view: cards
        onScrollRequested: position => root._scrollToItem(position)
        onPlayVideo: entry => root.playVideo(entry)
    }

    // The card's top edge to the top of the list, as far as the list goes.
    function _scrollToItem(position) {
        console.log("_scrollToItem " + position)
        const card = cards.itemAtIndex(position)
        if (!card)
            return
        const bottom = Math.max(cards.originY, cards.originY + cards.contentHeight - cards.height)
        scroll.to = Math.min(Math.max(card.y, cards.originY), bottom)
        scroll.restart()
    }

    Rectangle {
        anchors.fill: parent
        radius: ScreenUtil.r(24)
        color: Qt.rgba(0.16, 0.42, 0.95, 0.18)
        border.width: ScreenUtil.w(1)
        border.color: Qt.rgba(0.45, 0.75, 1, 0.3)
    }

    ListView {
        id: cards
        objectName: "questionCards"
        anchors.fill: parent
        anchors.margins: ScreenUtil.h(30)
        clip: true
        spacing: ScreenUtil.h(20)
        boundsBehavior: Flickable.StopAtBounds
        model: reviewState.questions

        NumberAnimation {
            id: scroll
            target: cards
            property: "contentY"
            duration: 300
            easing.type: Easing.InOutQuad
        }

        delegate: Rectangle {
            id: card
            objectName: "questionCard" + index

            required property int index
            required property bool rightMarked
            required property bool wrongMarked
            required property string solution
            required property bool hasContent
            required property bool solutionOpen
            required property string caption
            required property bool singleChoice
            required property var options
            required property string explains
            required property var videos

            width: ListView.view.width
            height: Math.max(body.height, number.height)
            color: "transparent"
            radius: ScreenUtil.r(12)
            border.width: ScreenUtil.w(1)
            border.color: index === reviewState.selectedIndex ? "#1EF9FF" : Qt.rgba(1, 1, 1, 0.2)

            Text {
                id: number
                width: ScreenUtil.w(80)
                height: top.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "练" + (card.index + 1)
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(22)
            }

            Column {
                id: body
                x: ScreenUtil.w(80)
                width: card.width - x - ScreenUtil.w(20)

                Item {
                    id: top
                    objectName: "topRow"
                    width: parent.width
                    height: topRow.implicitHeight + ScreenUtil.h(36)

                    MouseArea {
                        anchors.fill: parent
                        onClicked: reviewState.toggleSolution(card.index, true)
                    }

                    RowLayout {
                        id: topRow
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        spacing: ScreenUtil.w(20)

                        Image {
                            objectName: "rightMark"
                            Layout.preferredWidth: ScreenUtil.w(49)
                            Layout.preferredHeight: ScreenUtil.w(49)
                            sourceSize.width: 98
                            sourceSize.height: 98
                            source: "qrc:/assets/images/lesson/" + (card.rightMarked ? "correct_select" : "correct_unselect") + ".png"
                            MouseArea {
                                anchors.fill: parent
                                onClicked: reviewState.mark(card.index, 1)
                            }
                        }
                        Image {
                            objectName: "wrongMark"
                            Layout.preferredWidth: ScreenUtil.w(49)
                            Layout.preferredHeight: ScreenUtil.w(49)
                            sourceSize.width: 98
                            sourceSize.height: 98
                            source: "qrc:/assets/images/lesson/" + (card.wrongMarked ? "error_select" : "error_unselect") + ".png"
                            MouseArea {
                                anchors.fill: parent
                                onClicked: reviewState.mark(card.index, 2)
                            }
                        }
                        Rectangle {
                            Layout.preferredWidth: ScreenUtil.w(1)
                            Layout.preferredHeight: ScreenUtil.w(36)
                            color: Qt.rgba(1, 1, 1, 0.3)
                        }
                        SolutionHtmlWidget {
                            objectName: "answerKey"
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            html: card.solution
                            color: "#84FFA5"
                            fontFamily: "HarmonyOS Sans"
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
                                objectName: "solutionArrow"
                                anchors.verticalCenter: parent.verticalCenter
                                width: ScreenUtil.w(24)
                                height: ScreenUtil.w(24)
                                sourceSize.width: 48
                                sourceSize.height: 48
                                source: "qrc:/assets/images/lesson/arrow_" + (card.solutionOpen ? "up" : "down") + ".png"
                            }
                        }
                    }
                }

                Loader {
                    objectName: "solutionPanel"
                    width: parent.width
                    active: card.solutionOpen && card.hasContent
                    visible: active
                    sourceComponent: Column {
                        width: parent ? parent.width : 0
                        spacing: ScreenUtil.h(18)
                        bottomPadding: ScreenUtil.h(24)
                        Component.onCompleted: root.review.solutionBuilt(card.index)

                        Rectangle {
                            width: parent.width
                            height: 1
                            color: Qt.rgba(1, 1, 1, 0.2)
                        }
                        ExerciseTag { text: "原题" }
                        SolutionHtmlWidget {
                            objectName: "stem"
                            width: parent.width
                            html: card.caption
                            color: "white"
                            fontFamily: "Italic"
                        }
                        Loader {
                            objectName: "options"
                            active: card.singleChoice
                            visible: active
                            width: parent.width
                            sourceComponent: OptionLayoutWidget {
                                width: parent ? parent.width : 0
                                options: card.options
                                marginLeft: ScreenUtil.w(50)
                                marginRight: ScreenUtil.w(50)
                                insetLeft: ScreenUtil.w(30)
                                insetRight: ScreenUtil.w(30)
                            }
                        }
                        ExerciseTag {
                            text: "解答"
                            tint: "#84FFA5"
                        }
                        SolutionHtmlWidget {
                            objectName: "explains"
                            width: parent.width
                            html: card.explains
                            color: "#84FFA5"
                            fontFamily: "Italic"
                        }
                        ExerciseTag { text: "视频讲解" }
                        Text {
                            objectName: "noVideos"
                            visible: card.videos.length === 0
                            text: "暂无"
                            color: "white"
                            font.pixelSize: ScreenUtil.sp(22)
                        }
                        Flow {
                            width: parent.width
                            visible: card.videos.length > 0
                            spacing: ScreenUtil.w(20)
                            Repeater {
                                model: card.videos
                                delegate: Item {
                                    id: videoCard
                                    required property int index
                                    required property var modelData
                                    objectName: "videoCard" + index
                                    width: ScreenUtil.w(220)
                                    height: ScreenUtil.w(124)

                                    Image {
                                        anchors.fill: parent
                                        sourceSize.width: 440
                                        sourceSize.height: 248
                                        source: "qrc:/assets/images/lesson/video_background.png"
                                    }
                                    NetworkPicture {
                                        anchors.fill: parent
                                        anchors.margins: ScreenUtil.w(4)
                                        url: videoCard.modelData.cover
                                        layer.enabled: true
                                        layer.effect: OpacityMask {
                                            maskSource: Rectangle {
                                                width: videoCard.width - 2 * ScreenUtil.w(4)
                                                height: videoCard.height - 2 * ScreenUtil.w(4)
                                                radius: ScreenUtil.r(10)
                                            }
                                        }
                                    }
                                    Image {
                                        anchors.centerIn: parent
                                        width: ScreenUtil.w(54)
                                        height: ScreenUtil.w(54)
                                        sourceSize.width: 108
                                        sourceSize.height: 108
                                        source: "qrc:/assets/images/video_play_center.png"
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: reviewState.chooseVideo(card.index, videoCard.index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
