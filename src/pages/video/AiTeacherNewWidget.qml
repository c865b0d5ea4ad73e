import QtQuick
import QtQuick.Controls.Basic
import Kalvo
import Kalvo.Core

// The AI teacher's tab of the side panel: the teacher's head, the conversation of the lesson
// holder, "开启新对话" and the input field. A video conversation asks the teacher at once; an
// exercise one shows the question's card and waits. The border pulses while an answer streams.
Item {
    id: panel

    // The lesson holder whose conversation is shown.
    property LessonNewProvider holder: LessonNewProvider
    // "继续播放": the page resumes the video and closes the tab.
    signal continuePlay()

    readonly property color accent: "#1EF9FF"
    readonly property real frameRadius: ScreenUtil.r(15)
    readonly property real pad: ScreenUtil.w(20)
    readonly property bool hasFirstRow: holder.initFellowup || holder.initRaiseBot
    // The on-screen keyboard, where there is one.
    readonly property var inputMethod: Qt.inputMethod

    function texTagged(text) {
        return text.split("\\(").join("<tex>").split("\\)").join("</tex>")
    }

    AiTeacherNewWidgetState {
        id: panelState
        holder: panel.holder
        window: panel.Window.window
        onScrollToEntryRequested: entry => {
            const row = conversation.itemAtIndex(entry)
            if (row)
                conversation.scrollTo(row.y)
        }
        onScrollToTopRequested: conversation.scrollTo(conversation.originY)
    }

    Connections {
        target: panel.holder
        function onScrollToEndRequested() { conversation.scrollTo(conversation.endY()) }
        function onScrollToTopRequested() { conversation.scrollTo(conversation.originY) }
        function onUnfocusRequested() { input.focus = false }
    }

    Connections {
        target: panel.inputMethod
        function onKeyboardRectangleChanged() {
            panelState.keyboardInsetChanged(panel.inputMethod.keyboardRectangle.height,
                                            panel.Window.window ? panel.Window.window.height : panel.height)
        }
    }

    // Under the content: the pulse of a streaming answer.
    GradientBorderPainter {
        id: glow
        objectName: "glow"
        anchors.fill: parent
        visible: panel.holder.isAnswering
        strokeWidth: 4
        radius: panel.frameRadius
        // 0 to 1 and back, 1200 ms each way, from 0 each time it shows.
        pulsing: true
    }

    Rectangle {
        anchors.fill: parent
        radius: panel.frameRadius
        color: Qt.rgba(0.05, 0.2, 0.5, 0.45)
        border.color: Qt.rgba(0.12, 0.98, 1, 0.45)
        border.width: Math.max(1, ScreenUtil.w(1))
    }

    // A place to take the focus to, so that the field loses it.
    Item { id: focusSink }

    AiHeadGifWidget {
        id: head
        objectName: "head"
        anchors.top: parent.top
        anchors.topMargin: ScreenUtil.h(10)
        anchors.horizontalCenter: parent.horizontalCenter
        width: ScreenUtil.w(182)
        height: ScreenUtil.w(182)
        status: panel.holder.aiStatus
        MouseArea {
            anchors.fill: parent
            onClicked: panelState.headTapped()
        }
    }

    Rectangle {
        id: divider
        anchors.top: head.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: panel.pad
        anchors.topMargin: ScreenUtil.h(6)
        height: 1
        color: Qt.rgba(1, 1, 1, 0.15)
    }

    ListView {
        id: conversation
        objectName: "conversation"
        anchors.top: divider.bottom
        anchors.topMargin: ScreenUtil.h(12)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: panel.pad
        anchors.rightMargin: panel.pad
        anchors.bottom: newConversation.top
        anchors.bottomMargin: ScreenUtil.h(8)
        clip: true
        spacing: ScreenUtil.h(24)
        boundsBehavior: Flickable.DragAndOvershootBounds
        model: panel.holder.chats
        // Rows are kept once built, so a streamed piece lays out only the last one.
        reuseItems: false
        cacheBuffer: ScreenUtil.h(2000)

        function endY() {
            return Math.max(originY, originY + contentHeight - height)
        }
        function scrollTo(y) {
            scroll.stop()
            scroll.to = Math.max(originY, Math.min(y, endY()))
            scroll.start()
        }

        NumberAnimation {
            id: scroll
            target: conversation
            property: "contentY"
            duration: 300
            easing.type: Easing.InOutQuad
        }

        // Rows below the first one count from 1 when it is there.
        readonly property int firstEntryRow: panel.hasFirstRow ? 1 : 0

        header: Loader {
            width: conversation.width
            active: panel.hasFirstRow
            sourceComponent: panel.holder.initRaiseBot ? greetingRow : exerciseRow
            onLoaded: panelState.rowBuilt(0, -1)
        }
        footer: Item {
            width: conversation.width
            height: ScreenUtil.h(490)
            Component.onCompleted: panelState.rowBuilt(conversation.count + conversation.firstEntryRow, conversation.count)
        }

        delegate: Column {
            id: entry
            required property int index
            required property string question
            required property string answer
            required property bool interrupted
            readonly property bool isLast: index === conversation.count - 1

            width: conversation.width
            spacing: ScreenUtil.h(14)
            Component.onCompleted: panelState.rowBuilt(entry.index + conversation.firstEntryRow, entry.index)

            Row {
                objectName: "questionBubble"
                anchors.right: parent.right
                visible: entry.question !== ""
                spacing: ScreenUtil.w(10)
                Rectangle {
                    width: Math.min(ScreenUtil.w(280), questionText.implicitWidth) + 2 * ScreenUtil.w(16)
                    height: questionText.height + 2 * ScreenUtil.h(12)
                    radius: ScreenUtil.r(12)
                    color: Qt.rgba(1, 1, 1, 0.12)
                    SolutionHtmlWidget {
                        id: questionText
                        x: ScreenUtil.w(16)
                        y: ScreenUtil.h(12)
                        // Laid out at the widest; the bubble takes what the text uses.
                        width: ScreenUtil.w(280)
                        html: entry.question !== "" ? panel.texTagged(entry.question) : ""
                        fontFamily: "Italic"
                        fontSize: ScreenUtil.sp(18)
                        lineHeight: 1.2
                    }
                }
                Image {
                    width: ScreenUtil.w(8)
                    height: ScreenUtil.w(40)
                    source: "qrc:/assets/images/lesson/ai_teacher_sender.png"
                }
            }

            Row {
                visible: entry.answer !== "" || entry.interrupted
                spacing: ScreenUtil.w(12)
                Image {
                    width: ScreenUtil.w(8)
                    height: ScreenUtil.w(40)
                    source: "qrc:/assets/images/lesson/ai_teacher_receiver.png"
                }
                Column {
                    spacing: ScreenUtil.h(6)
                    SolutionHtmlWidget {
                        objectName: "answer"
                        visible: entry.answer !== ""
                        width: entry.width - ScreenUtil.w(20)
                        html: entry.answer
                        fontFamily: "Italic"
                        fontSize: ScreenUtil.sp(20)
                        lineHeight: 1.6
                        onImageTap: url => panelState.showImageDialog(url)
                    }
                    // The stream broke off: what came stays, and the student may ask again.
                    Text {
                        objectName: "interruptedNote"
                        visible: entry.interrupted
                        width: entry.width - ScreenUtil.w(20)
                        text: "回答中断了，可以再问一次"
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(16)
                        wrapMode: Text.Wrap
                    }
                }
            }

            AnsweringMark {
                objectName: "answeringMark"
                visible: entry.isLast && !panel.holder.isFinish
            }

            Column {
                visible: entry.isLast
                spacing: ScreenUtil.h(10)
                Repeater {
                    model: entry.isLast ? panel.holder.followUpModel : null
                    delegate: Rectangle {
                        id: prompt
                        objectName: "followUp"
                        required property string text
                        required property bool isText
                        visible: isText
                        width: Math.min(ScreenUtil.w(290), promptText.implicitWidth) + 2 * ScreenUtil.w(14)
                        height: visible ? promptText.height + 2 * ScreenUtil.h(8) : 0
                        radius: ScreenUtil.r(8)
                        color: "transparent"
                        border.color: Qt.rgba(0.12, 0.98, 1, 0.6)
                        border.width: Math.max(1, ScreenUtil.w(1))
                        SolutionHtmlWidget {
                            id: promptText
                            x: ScreenUtil.w(14)
                            y: ScreenUtil.h(8)
                            width: ScreenUtil.w(290)
                            html: prompt.isText ? panel.texTagged(prompt.text) : ""
                            color: panel.accent
                            fontFamily: "Italic"
                            fontSize: ScreenUtil.sp(18)
                            lineHeight: 1.2
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: panelState.followUpTapped(prompt.text, entry.index)
                        }
                    }
                }
            }

            Row {
                objectName: "continuePlay"
                visible: entry.isLast && panel.holder.aiType === 0 && !panel.holder.isAnswering
                spacing: ScreenUtil.w(8)
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: ScreenUtil.sp(28)
                    height: width
                    source: "qrc:/assets/images/lesson/continue_play.png"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "继续播放"
                    color: panel.accent
                    font.family: "Italic"
                    font.pixelSize: ScreenUtil.sp(20)
                }
                TapHandler { onTapped: panel.continuePlay() }
            }
        }
    }

    Component {
        id: greetingRow
        Row {
            spacing: ScreenUtil.w(12)
            bottomPadding: ScreenUtil.h(24)
            Image {
                width: ScreenUtil.w(8)
                height: ScreenUtil.w(40)
                source: "qrc:/assets/images/lesson/ai_teacher_receiver.png"
            }
            Item {
                readonly property bool waiting: panel.holder.isAnswering && conversation.count === 0
                // Laid out in the room the row has, as the answers are: so it follows the panel's
                // size, and its width does not hang on its own layout.
                width: conversation.width - ScreenUtil.w(20)
                height: Math.max(greeting.height, ScreenUtil.r(32))
                SolutionHtmlWidget {
                    id: greeting
                    objectName: "greeting"
                    width: parent.width
                    visible: !parent.waiting
                    html: "没明白？我来助你！"
                    fontFamily: "Italic"
                    fontSize: ScreenUtil.sp(20)
                    lineHeight: 1.6
                }
                StepSpinner {
                    visible: parent.waiting
                    running: visible
                    width: ScreenUtil.r(32)
                    height: width
                }
            }
        }
    }

    Component {
        id: exerciseRow
        Column {
            id: card
            objectName: "exerciseCard"
            spacing: ScreenUtil.h(14)
            bottomPadding: ScreenUtil.h(24)
            readonly property var question: panel.holder.currentQuestion
            readonly property string caption: question && question.content && question.content.content
                                              && question.content.content.caption ? question.content.content.caption : ""
            Row {
                visible: panel.holder.aiType === 1
                spacing: ScreenUtil.w(12)
                Image {
                    width: ScreenUtil.w(8)
                    height: ScreenUtil.w(40)
                    source: "qrc:/assets/images/lesson/ai_teacher_receiver.png"
                }
                SolutionHtmlWidget {
                    objectName: "questionCard"
                    width: conversation.width - ScreenUtil.w(20)
                    html: "练" + (panel.holder.questionIndex + 1) + "：" + card.caption
                    fontFamily: "HarmonyOS Sans"
                    fontSize: ScreenUtil.sp(20)
                    lineHeight: 1.6
                    maxLines: 2
                }
            }
            Rectangle {
                objectName: "stepByStep"
                visible: !panel.holder.initClickBot
                width: stepText.implicitWidth + 2 * ScreenUtil.w(14)
                height: stepText.implicitHeight + 2 * ScreenUtil.h(8)
                radius: ScreenUtil.r(8)
                color: "transparent"
                border.color: Qt.rgba(0.12, 0.98, 1, 0.6)
                border.width: Math.max(1, ScreenUtil.w(1))
                Text {
                    id: stepText
                    anchors.centerIn: parent
                    text: "带我一步步思考"
                    color: panel.accent
                    font.family: "Italic"
                    font.pixelSize: ScreenUtil.sp(18)
                }
                TapHandler { onTapped: panelState.stepByStepTapped() }
            }
        }
    }

    Row {
        id: newConversation
        objectName: "newConversation"
        anchors.left: parent.left
        anchors.leftMargin: panel.pad
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ScreenUtil.h(10) + inputRow.height + ScreenUtil.h(12)
        spacing: ScreenUtil.w(8)
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.sp(28)
            height: width
            source: "qrc:/assets/images/lesson/ai_teacher_reset.png"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "开启新对话"
            color: panel.accent
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(20)
        }
        TapHandler { onTapped: panelState.newConversation() }
    }

    Rectangle {
        id: inputRow
        readonly property bool raised: panelState.isKeyboardVisible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: panel.pad
        anchors.bottom: parent.bottom
        anchors.bottomMargin: raised ? ScreenUtil.h(panelState.keyboardHeight - 110) : ScreenUtil.h(10)
        height: ScreenUtil.h(72)
        radius: height / 2
        color: raised ? "white" : Qt.rgba(1, 1, 1, 0.2)

        TextField {
            id: input
            objectName: "input"
            anchors.left: parent.left
            anchors.leftMargin: ScreenUtil.w(24)
            anchors.right: send.left
            anchors.rightMargin: ScreenUtil.w(8)
            anchors.verticalCenter: parent.verticalCenter
            text: panel.holder.inputText
            onTextEdited: panel.holder.inputText = text
            onAccepted: panelState.submit()
            color: inputRow.raised ? "black" : "white"
            font.family: "HarmonyOS Sans"
            font.pixelSize: inputRow.raised ? ScreenUtil.sp(22) : ScreenUtil.sp(18)
            background: null
            selectByMouse: true

            // The hint, smaller than the text typed (the field's own would take the field's
            // size); it is never sent.
            Text {
                objectName: "inputHint"
                anchors.left: parent.left
                anchors.leftMargin: input.leftPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text === "" && input.preeditText === ""
                text: "帮我总结一下"
                color: inputRow.raised ? Qt.rgba(0, 0, 0, 0.4) : Qt.rgba(1, 1, 1, 0.5)
                font.family: "HarmonyOS Sans"
                font.pixelSize: inputRow.raised ? ScreenUtil.sp(20) : ScreenUtil.sp(16)
            }
        }
        Image {
            id: send
            objectName: "send"
            anchors.right: parent.right
            anchors.rightMargin: ScreenUtil.w(12)
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.h(52)
            height: width
            source: "qrc:/assets/images/lesson/ai_teacher_send.png"
            TapHandler {
                onTapped: {
                    focusSink.forceActiveFocus()
                    panelState.send()
                }
            }
        }
    }
}
