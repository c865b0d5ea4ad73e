import QtQuick
import QtQuick.Layouts
import Kalvo
import Kalvo.Core

// One practice for self-marking: its name, its number of questions and its result over
// the question list, and its print request.
Item {
    id: page
    required property real id
    // 1 the standard practice, 2 a personal one.
    required property int type
    required property string name
    property int routeId

    BreakthroughPracticeAnswerPageState {
        id: pageState
        practiceId: page.id
        type: page.type
        name: page.name
        routeId: page.routeId
    }

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/lesson/breakthrough_practice_bg.png"
        fillMode: Image.PreserveAspectCrop
    }

    StepSpinner {
        objectName: "spinner"
        anchors.centerIn: parent
        width: ScreenUtil.w(96)
        height: ScreenUtil.w(96)
        running: pageState.loading
        visible: pageState.loading
        color: "#1EF9FF"
    }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        visible: !pageState.loading && !pageState.error

        Item {
            id: topBar
            x: ScreenUtil.w(37)
            y: ScreenUtil.h(37)
            width: parent.width - x - ScreenUtil.w(30)
            height: printButton.height
            BackControl {
                objectName: "backControl"
                gap: ScreenUtil.w(10)
                anchors.verticalCenter: parent.verticalCenter
                onTapped: pageState.back()
            }
            Rectangle {
                id: printButton
                objectName: "printButton"
                anchors.right: parent.right
                width: printRow.width + ScreenUtil.w(40)
                height: printRow.height + ScreenUtil.w(20)
                radius: ScreenUtil.r(10)
                color: Qt.rgba(0x84 / 255, 1, 0xA5 / 255, 0.15)
                border.width: Math.max(1, ScreenUtil.w(1))
                border.color: Qt.rgba(0x84 / 255, 1, 0xA5 / 255, 0.2)
                Row {
                    id: printRow
                    anchors.centerIn: parent
                    spacing: ScreenUtil.w(4)
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(29)
                        height: ScreenUtil.w(29)
                        source: "qrc:/assets/images/lesson/breakthrough_print.png"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "打印"
                        color: "#84FFA5"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(22)
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: pageState.printTapped()
                }
            }
        }
        Rectangle {
            id: topLine
            y: topBar.y + topBar.height + ScreenUtil.h(26)
            width: parent.width
            height: Math.max(1, ScreenUtil.h(1))
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        Rectangle {
            id: sideLine
            anchors.top: topLine.bottom
            anchors.bottom: parent.bottom
            width: Math.max(1, ScreenUtil.w(1))
            color: Qt.rgba(1, 1, 1, 0.1)
        }

        Item {
            id: area
            anchors.top: topLine.bottom
            anchors.bottom: parent.bottom
            anchors.left: sideLine.right
            anchors.right: parent.right

            Image {
                objectName: "emptyPicture"
                visible: !pageState.hasQuestions
                anchors.centerIn: parent
                width: ScreenUtil.w(86)
                height: ScreenUtil.w(100)
                source: "qrc:/assets/images/lesson/breakthrough_practice_no.png"
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                visible: pageState.hasQuestions

                RowLayout {
                    objectName: "header"
                    Layout.fillWidth: true
                    Layout.leftMargin: ScreenUtil.w(60) + ScreenUtil.w(10)
                    Layout.rightMargin: ScreenUtil.w(30) + ScreenUtil.w(10)
                    Layout.topMargin: ScreenUtil.w(30)
                    Layout.bottomMargin: ScreenUtil.w(30)
                    spacing: 0
                    Text {
                        objectName: "practiceName"
                        text: pageState.name
                        textFormat: Text.PlainText
                        color: pageState.nameColor
                        font.family: "HarmonyOS Sans Bold"
                        font.pixelSize: ScreenUtil.sp(26)
                        elide: Text.ElideRight
                        Layout.maximumWidth: area.width / 3
                    }
                    Text {
                        objectName: "questionCount"
                        Layout.leftMargin: ScreenUtil.w(30)
                        text: pageState.countText
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(20)
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    PracticeResultView {
                        objectName: "scoreView"
                        Layout.leftMargin: ScreenUtil.w(30)
                        Layout.rightMargin: ScreenUtil.w(30)
                        look: pageState.scoreLook
                    }
                    Separator {}
                    PracticeResultView {
                        objectName: "rightsView"
                        Layout.leftMargin: ScreenUtil.w(30)
                        Layout.rightMargin: ScreenUtil.w(30)
                        look: pageState.rightsLook
                    }
                    Separator {}
                    PracticeResultView {
                        objectName: "wrongsView"
                        Layout.leftMargin: ScreenUtil.w(30)
                        Layout.rightMargin: ScreenUtil.w(30)
                        look: pageState.wrongsLook
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: ScreenUtil.w(60)
                    Layout.rightMargin: ScreenUtil.w(60)
                    Layout.preferredHeight: Math.max(1, ScreenUtil.h(1))
                    color: Qt.rgba(1, 1, 1, 0.2)
                }
                Loader {
                    objectName: "questionListLoader"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: ScreenUtil.w(30)
                    Layout.rightMargin: ScreenUtil.w(30)
                    Layout.bottomMargin: ScreenUtil.w(30)
                    // Made once the questions are there: the list's state lives as long as it shows them.
                    active: pageState.hasQuestions
                    sourceComponent: ToAnswerRegardWidget {
                        lessonId: pageState.lessonId
                        type: page.type
                    }
                }
            }
        }
    }

    // Shown over the whole page while the last load failed.
    NetErrorDialog {
        objectName: "netError"
        anchors.fill: parent
        visible: pageState.error
        onRetry: pageState.retry()
        onClose: pageState.closePage()
    }

    component Separator: Rectangle {
        Layout.preferredWidth: Math.max(1, ScreenUtil.w(1))
        Layout.preferredHeight: ScreenUtil.w(21)
        color: Qt.rgba(1, 1, 1, 0.3)
    }
}
