import QtQuick
import Kalvo
import Kalvo.Core

// The earlier lesson pages' panels as a page places them: the answer tabs in the app bar, the
// exercise's panel in the content area, and the side panel with its tabs over the catalogue or
// the AI teacher. `mode` picks the content: "answers", "questions" or "countdown".
Rectangle {
    id: scene
    property string mode: "answers"

    gradient: Gradient {
        GradientStop { position: 0; color: "#0d2a5c" }
        GradientStop { position: 1; color: "#071530" }
    }

    Rectangle {
        objectName: "answerTabs"
        x: ScreenUtil.w(700)
        y: ScreenUtil.h(20)
        width: ScreenUtil.w(220)
        height: ScreenUtil.h(61)
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.1)
        visible: scene.mode !== "countdown"
        Row {
            anchors.fill: parent
            AnswerTabButton { width: parent.width / 2; height: parent.height; index: 0; title: "答案" }
            AnswerTabButton { width: parent.width / 2; height: parent.height; index: 1; title: "原题" }
        }
    }

    Flickable {
        x: 0
        y: ScreenUtil.h(110)
        width: parent.width - side.width
        height: parent.height - y
        contentHeight: content.height
        clip: true
        Item {
            id: content
            width: parent.width
            height: Math.max(answers.height, questions.height, countdown.height)
            AnswerRegardWidget {
                id: answers
                width: parent.width
                visible: scene.mode === "answers"
                lessonId: 35
                index: 1
            }
            QuestionRegardWidget {
                id: questions
                width: parent.width
                visible: scene.mode === "questions"
                index: 1
            }
            Loader {
                id: countdown
                active: scene.mode === "countdown"
                sourceComponent: CountdownWidget { index: 1 }
            }
        }
    }

    Column {
        id: side
        anchors.right: parent.right
        width: ScreenUtil.w(348)
        height: parent.height
        Row {
            id: tabs
            width: parent.width
            VideoTabWidget { width: parent.width / 2; index: 0; title: "目录" }
            VideoTabWidget { width: parent.width / 2; index: 1 }
        }
        Loader {
            width: parent.width
            height: parent.height - tabs.height
            sourceComponent: LessonProvider.selectedTab === 0 ? catalogue
                           : LessonProvider.aiEnabled ? teacher : null
        }
    }

    Component {
        id: catalogue
        VideoCatalogWidget {}
    }
    Component {
        id: teacher
        AiTeacherWidget {}
    }
}
