import QtQuick
import Kalvo
import Kalvo.Core

// The AI teacher of the earlier pages: the student's questions about the current item and the
// teacher's whole answers. The conversation lives in the holder, so it outlives the panel.
Item {
    id: panel
    // Takes the questions and the input.
    property EarlierPageState pageState

    readonly property color accent: Qt.rgba(30 / 255, 249 / 255, 1, 1)
    readonly property color accentSoft: Qt.rgba(30 / 255, 249 / 255, 1, 0.1)

    function send(fromButton) {
        if (fromButton)
            input.focus = false
        panel.pageState.sendQuestion()
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.5)
        border.color: panel.accentSoft
    }

    Column {
        id: head
        width: parent.width
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: ScreenUtil.w(200)
            height: ScreenUtil.w(200)
            fillMode: Image.PreserveAspectFit
            source: "qrc:/assets/images/lesson/ai_teacher_head.png"
        }
        Item { width: 1; height: ScreenUtil.h(4 + 10) }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: ScreenUtil.w(220)
            height: 0.5
            color: "lightgrey"
        }
        Item { width: 1; height: ScreenUtil.h(20) }
    }

    ListView {
        id: messages
        objectName: "chatList"
        anchors.top: head.bottom
        anchors.bottom: foot.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: ScreenUtil.w(20)
        anchors.rightMargin: ScreenUtil.w(20)
        anchors.bottomMargin: ScreenUtil.h(20)
        visible: LessonProvider.questionCount > 0
        clip: true
        model: LessonProvider.chats

        NumberAnimation {
            id: scrollToEnd
            target: messages
            property: "contentY"
            duration: 300
            easing.type: Easing.InOutQuad
        }
        Connections {
            target: LessonProvider
            function onScrollToEndRequested() {
                if (!messages.visible || messages.contentHeight <= 0)
                    return
                scrollToEnd.to = Math.max(messages.originY + messages.contentHeight - messages.height, messages.originY)
                scrollToEnd.restart()
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property int kind
            required property string text

            objectName: "chatRow_" + index
            width: ListView.view.width
            height: content.height + ScreenUtil.h(20)

            Item {
                id: content
                y: ScreenUtil.h(10)
                width: parent.width
                height: row.kind === EarlierChatModel.QuestionRow ? bubble.height
                        : row.kind === EarlierChatModel.AnswerRow ? answer.height : ScreenUtil.h(20)

                Rectangle {
                    id: bubble
                    visible: row.kind === EarlierChatModel.QuestionRow
                    anchors.right: sender.left
                    anchors.left: parent.left
                    height: visible ? question.height + ScreenUtil.h(16) : 0
                    radius: 15
                    color: panel.accentSoft
                    border.color: panel.accentSoft
                    Text {
                        id: question
                        objectName: "chatQuestion"
                        x: ScreenUtil.w(12)
                        y: ScreenUtil.h(8)
                        width: parent.width - ScreenUtil.w(24)
                        text: row.kind === EarlierChatModel.QuestionRow ? row.text : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: panel.accent
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(18)
                    }
                }
                Image {
                    id: sender
                    visible: row.kind === EarlierChatModel.QuestionRow
                    anchors.right: parent.right
                    width: visible ? ScreenUtil.w(5) : 0
                    height: ScreenUtil.w(20)
                    source: "qrc:/assets/images/lesson/ai_teacher_sender.png"
                }
                Image {
                    id: receiver
                    visible: row.kind !== EarlierChatModel.QuestionRow
                    width: ScreenUtil.w(5)
                    height: ScreenUtil.w(20)
                    source: "qrc:/assets/images/lesson/ai_teacher_receiver.png"
                }
                Loader {
                    id: answer
                    anchors.left: receiver.right
                    anchors.leftMargin: ScreenUtil.w(6)
                    anchors.right: parent.right
                    active: row.kind === EarlierChatModel.AnswerRow
                    sourceComponent: SolutionHtmlWidget {
                        objectName: "chatAnswer"
                        html: row.text
                        color: "white"
                        fontSize: ScreenUtil.sp(18)
                        fontFamily: "HarmonyOS Sans"
                    }
                }
                StepSpinner {
                    objectName: "chatWaiting"
                    visible: row.kind === EarlierChatModel.WaitingRow
                    running: visible
                    anchors.left: receiver.right
                    anchors.leftMargin: ScreenUtil.w(6)
                    width: ScreenUtil.w(20)
                    height: ScreenUtil.w(20)
                    padding: 0
                }
            }
        }
    }

    Column {
        id: foot
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ScreenUtil.h(20)
        width: parent.width
        spacing: ScreenUtil.h(14)

        Rectangle {
            objectName: "newConversation"
            x: ScreenUtil.w(66)
            width: parent.width - ScreenUtil.w(132)
            height: ScreenUtil.h(44)
            radius: 15
            color: panel.accentSoft
            border.color: panel.accent
            Row {
                anchors.centerIn: parent
                spacing: ScreenUtil.w(6)
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: ScreenUtil.w(20)
                    height: ScreenUtil.w(20)
                    source: "qrc:/assets/images/lesson/ai_teacher_reset.png"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "开启新对话"
                    color: panel.accent
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(18)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: panel.pageState.clearChat()
            }
        }

        Rectangle {
            x: ScreenUtil.w(20)
            width: parent.width - ScreenUtil.w(40)
            height: ScreenUtil.h(45)
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.2)

            TextInput {
                id: input
                objectName: "chatInput"
                anchors.left: parent.left
                anchors.leftMargin: ScreenUtil.w(12)
                anchors.right: sendIcon.left
                anchors.rightMargin: ScreenUtil.w(10)
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(16)
                text: LessonProvider.inputText
                onTextEdited: panel.pageState.setInputText(text)
                onAccepted: panel.send(false)
                onActiveFocusChanged: panel.pageState.setInputFocus(activeFocus)
                Text {
                    visible: input.text.length === 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: "帮我总结一下"
                    color: "grey"
                    font: input.font
                }
            }
            Image {
                id: sendIcon
                objectName: "chatSend"
                anchors.right: parent.right
                anchors.rightMargin: ScreenUtil.w(6)
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenUtil.w(36)
                height: ScreenUtil.w(36)
                source: "qrc:/assets/images/lesson/ai_teacher_send.png"
                MouseArea {
                    anchors.fill: parent
                    onClicked: panel.send(true)
                }
            }
        }
    }
}
