import QtQuick
import Kalvo
import Kalvo.Core

// One practice of the chosen lesson: the standard one (white, green title) or a personal one
// (gold), its result, its dates, "对答案" and "打印". While a new personal practice appears,
// the first personal card fades and grows in.
Item {
    id: card
    required property int index
    required property bool isStandard
    required property int exclusiveIndex
    required property string title
    required property string amount
    required property var scoreLook
    required property var rightLook
    required property var wrongLook
    required property string createText
    required property string finishText
    required property bool isNew
    required property bool appearing
    property BreakthroughPracticePageState page

    readonly property color tint: isStandard ? "white" : "#FFD98C"
    // The appearance's run, 0 to 1: both the card's opacity and its scale.
    property real appear: 1

    objectName: "practiceCard_" + index
    width: ListView.view ? ListView.view.width : ScreenUtil.w(1400)
    height: box.height + (isStandard ? ScreenUtil.w(30) : ScreenUtil.w(10))

    function startAppearance() {
        if (!appearing)
            return
        appearRun.restart()
        page.appearanceShown()
    }
    onAppearingChanged: startAppearance()
    Component.onCompleted: startAppearance()

    NumberAnimation {
        id: appearRun
        target: card
        property: "appear"
        from: 0
        to: 1
        duration: 800
        easing.type: Easing.Linear
    }

    Item {
        id: box
        objectName: "box"
        width: parent.width
        height: head.height + line.height + foot.height
        opacity: card.appearing ? card.appear : 1
        scale: card.appearing ? card.appear : 1

        Rectangle {
            anchors.fill: parent
            radius: ScreenUtil.r(15)
            color: card.isStandard ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 0.85, 0.55, 0.06)
            border.width: Math.max(1, ScreenUtil.w(1))
            border.color: card.isStandard ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(1, 0.85, 0.55, 0.45)
        }
        // The head's tint; its lower corners are square, where the line runs.
        Item {
            width: parent.width
            height: head.height
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + radius
                radius: ScreenUtil.r(15)
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.isStandard ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 0.82, 0.45, 0.24) }
                    GradientStop { position: 1; color: card.isStandard ? Qt.rgba(1, 1, 1, 0.03) : Qt.rgba(1, 0.82, 0.45, 0.04) }
                }
            }
        }

        Item {
            id: head
            objectName: "head"
            width: parent.width
            height: card.isStandard ? headRow.height + ScreenUtil.w(60) : ScreenUtil.w(90)

            Row {
                id: headRow
                x: ScreenUtil.w(60)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                Text {
                    objectName: "title"
                    anchors.verticalCenter: parent.verticalCenter
                    // What the results and "对答案" leave of the head.
                    width: Math.max(0, Math.min(implicitWidth, head.width - ScreenUtil.w(190) - amountText.width
                                                               - results.width - answer.width))
                    elide: Text.ElideRight
                    text: card.title
                    textFormat: Text.PlainText
                    color: card.isStandard ? "#84FFA5" : "#FFF1B8"
                    font.family: "HarmonyOS Sans Bold"
                    font.bold: true
                    font.pixelSize: ScreenUtil.sp(26)
                }
                Item { width: ScreenUtil.w(40); height: 1 }
                Text {
                    id: amountText
                    objectName: "amount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.amount
                    color: "white"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(20)
                }
            }

            Row {
                id: results
                anchors.right: answer.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                PracticeResultView { objectName: "score"; anchors.verticalCenter: parent.verticalCenter; look: card.scoreLook }
                Item { width: ScreenUtil.w(30); height: 1 }
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: Math.max(1, ScreenUtil.w(1)); height: ScreenUtil.w(21); color: Qt.rgba(1, 1, 1, 0.2) }
                Item { width: ScreenUtil.w(30); height: 1 }
                PracticeResultView { objectName: "rights"; anchors.verticalCenter: parent.verticalCenter; look: card.rightLook }
                Item { width: ScreenUtil.w(30); height: 1 }
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: Math.max(1, ScreenUtil.w(1)); height: ScreenUtil.w(21); color: Qt.rgba(1, 1, 1, 0.2) }
                Item { width: ScreenUtil.w(30); height: 1 }
                PracticeResultView { objectName: "wrongs"; anchors.verticalCenter: parent.verticalCenter; look: card.wrongLook }
                Item { width: ScreenUtil.w(30); height: 1 }
            }

            Item {
                id: answer
                objectName: "answerControl"
                anchors.right: parent.right
                anchors.rightMargin: ScreenUtil.w(60)
                anchors.verticalCenter: parent.verticalCenter
                width: answerRow.width
                height: answerRow.height
                Row {
                    id: answerRow
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "对答案"
                        color: card.isStandard ? "#84FFA5" : "#FFF1B8"
                        font.family: "HarmonyOS Sans Bold"
                        font.weight: Font.Bold
                        font.pixelSize: ScreenUtil.sp(26)
                    }
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(19)
                        height: ScreenUtil.w(19)
                        source: card.isStandard ? "qrc:/assets/images/lesson/next.png" : "qrc:/assets/images/lesson/next_personal.png"
                    }
                    Item { width: ScreenUtil.w(5); height: 1 }
                }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -ScreenUtil.w(12)
                    onClicked: card.page.answerTapped(card.index)
                }
            }

            Image {
                objectName: "newBadge"
                visible: card.isNew
                width: ScreenUtil.w(66)
                height: ScreenUtil.w(66)
                source: "qrc:/assets/images/lesson/new_one.png"
            }
        }

        Rectangle {
            id: line
            anchors.top: head.bottom
            width: parent.width
            height: Math.max(1, ScreenUtil.w(1))
            color: Qt.rgba(1, 1, 1, 0.2)
        }

        Item {
            id: foot
            anchors.top: line.bottom
            width: parent.width
            height: printBox.height + ScreenUtil.w(40)

            Row {
                x: ScreenUtil.w(60)
                anchors.verticalCenter: parent.verticalCenter
                spacing: ScreenUtil.w(40)
                Text {
                    objectName: "createText"
                    visible: !card.isStandard
                    text: card.createText
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(20)
                }
                Text {
                    objectName: "finishText"
                    text: card.finishText
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(20)
                }
            }

            Rectangle {
                id: printBox
                objectName: "printControl"
                anchors.right: parent.right
                anchors.rightMargin: ScreenUtil.w(60)
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenUtil.w(173)
                height: ScreenUtil.w(50)
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.1)
                border.width: Math.max(1, ScreenUtil.w(1))
                border.color: Qt.rgba(1, 1, 1, 0.15)
                Row {
                    anchors.centerIn: parent
                    spacing: ScreenUtil.w(4)
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(30)
                        height: ScreenUtil.w(30)
                        source: "qrc:/assets/images/lesson/breakthrough_print_white.png"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "打印"
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(20)
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: card.page.printTapped(card.index)
                }
            }
        }
    }
}
