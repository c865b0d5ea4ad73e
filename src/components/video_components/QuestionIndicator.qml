import QtQuick
import Kalvo
import Kalvo.Core

// The numbered marks over the quiz, one per question, joined by dashes: right, wrong, the
// question on screen, not reached. It only shows what it is given.
Item {
    id: root

    property int totalQuestions: 0
    // 1-based.
    property int currentQuestion: 1
    property var questionStatuses: []
    property bool isCompleted: false
    property var correctList: []
    property var errorList: []

    readonly property real markSize: ScreenUtil.w(34)

    implicitWidth: marks.count > 0 ? row.width + 40 : 0
    implicitHeight: markSize
    width: implicitWidth
    height: implicitHeight

    QuestionIndicatorModel {
        id: indicator
        totalQuestions: root.totalQuestions
        currentQuestion: root.currentQuestion
        questionStatuses: root.questionStatuses
        isCompleted: root.isCompleted
        correctList: root.correctList
        errorList: root.errorList
    }

    Row {
        id: row
        x: 20
        Repeater {
            id: marks
            model: indicator
            delegate: Row {
                id: cell
                required property int number
                required property int mark
                required property color fill
                required property color border
                required property color ink
                required property bool hasDash
                required property color dash

                Item {
                    objectName: "mark" + cell.number
                    width: root.markSize
                    height: root.markSize
                    Image {
                        visible: cell.mark === QuestionIndicatorModel.CurrentMark
                        anchors.centerIn: parent
                        width: ScreenUtil.w(28)
                        height: width
                        source: "qrc:/assets/images/lesson/current_question.png"
                        smooth: true
                        mipmap: true
                    }
                    Rectangle {
                        visible: cell.mark !== QuestionIndicatorModel.CurrentMark
                        anchors.fill: parent
                        radius: width / 2
                        color: cell.fill
                        border.width: ScreenUtil.w(2)
                        border.color: cell.border
                        Text {
                            anchors.centerIn: parent
                            text: cell.number
                            color: cell.ink
                            font.pixelSize: ScreenUtil.sp(20)
                            font.family: "HarmonyOS Sans Bold"
                        }
                    }
                }
                Item {
                    width: ScreenUtil.w(5)
                    height: 1
                }
                Text {
                    visible: cell.hasDash
                    anchors.verticalCenter: parent.verticalCenter
                    text: "-----"
                    color: cell.dash
                    font.pixelSize: ScreenUtil.sp(20)
                    font.weight: Font.Medium
                }
                Item {
                    visible: cell.hasDash
                    width: ScreenUtil.w(5)
                    height: 1
                }
            }
        }
    }
}
