import QtQuick
import QtQuick.Layouts
import Kalvo
import Kalvo.Core

// The reinforcement practice of one textbook: its lessons on the left, the chosen lesson's
// standard and personal practices on the right, and the button that generates a new one.
Item {
    id: page
    required property real textbookId
    // One {"id", "status"} per lesson, in the course list's order.
    required property var lessonsStatus
    property int routeId

    BreakthroughPracticePageState {
        id: pageState
        textbookId: page.textbookId
        lessonsStatus: page.lessonsStatus
        routeId: page.routeId
    }
    readonly property BreakthroughPracticeProvider holder: pageState.holder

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
        running: page.holder.isLoading
        visible: page.holder.isLoading
        color: "#1EF9FF"
    }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        visible: !page.holder.isLoading && !page.holder.isError

        Row {
            id: topBar
            x: ScreenUtil.w(37)
            y: ScreenUtil.h(37)
            height: ScreenUtil.w(35)
            spacing: ScreenUtil.w(20)
            BackControl {
                objectName: "backControl"
                anchors.verticalCenter: parent.verticalCenter
                onTapped: pageState.back()
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(1, ScreenUtil.w(1))
                height: ScreenUtil.w(24)
                color: Qt.rgba(1, 1, 1, 0.7)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "强化练习"
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(26)
            }
        }
        Rectangle {
            id: topLine
            y: topBar.y + topBar.height + ScreenUtil.h(26)
            width: parent.width
            height: Math.max(1, ScreenUtil.h(1))
            color: Qt.rgba(1, 1, 1, 0.1)
        }

        Item {
            anchors.top: topLine.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            ListView {
                id: lessonColumn
                objectName: "lessonColumn"
                width: ScreenUtil.w(330)
                height: parent.height
                clip: true
                leftMargin: ScreenUtil.w(30)
                rightMargin: ScreenUtil.w(30)
                topMargin: ScreenUtil.w(30)
                bottomMargin: ScreenUtil.w(30)
                boundsBehavior: Flickable.DragAndOvershootBounds
                model: pageState.lessons
                delegate: Item {
                    id: row
                    required property int index
                    required property string title
                    required property bool open
                    required property bool chosen
                    objectName: "lessonRow_" + index
                    width: lessonColumn.width - lessonColumn.leftMargin - lessonColumn.rightMargin
                    height: ScreenUtil.w(70)

                    Rectangle {
                        anchors.fill: parent
                        visible: row.chosen
                        radius: ScreenUtil.r(15)
                        color: Qt.rgba(1, 1, 1, 0.1)
                        border.width: Math.max(1, ScreenUtil.w(1))
                        border.color: Qt.rgba(1, 1, 1, 0.2)
                    }
                    Image {
                        id: marker
                        x: ScreenUtil.w(20)
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(6)
                        height: ScreenUtil.w(6)
                        source: !row.open ? "qrc:/assets/images/lesson/title_not_open.png"
                                          : row.chosen ? "qrc:/assets/images/lesson/title_selected.png"
                                                       : "qrc:/assets/images/lesson/title_unselected.png"
                    }
                    Text {
                        objectName: "rowTitle"
                        anchors.left: marker.right
                        anchors.leftMargin: ScreenUtil.w(10)
                        anchors.right: parent.right
                        anchors.rightMargin: ScreenUtil.w(20)
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: !row.open ? Qt.rgba(1, 1, 1, 0.2) : row.chosen ? "#84FFA5" : Qt.rgba(1, 1, 1, 0.6)
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(20)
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

            ColumnLayout {
                anchors.left: columnLine.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                spacing: 0

                ListView {
                    id: cardList
                    objectName: "cardList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 0
                    Layout.leftMargin: ScreenUtil.w(30)
                    Layout.rightMargin: ScreenUtil.w(30)
                    Layout.bottomMargin: ScreenUtil.w(30)
                    clip: true
                    topMargin: ScreenUtil.w(30)
                    bottomMargin: ScreenUtil.w(30)
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    // A short list can be dragged too, and bounces back.
                    flickableDirection: Flickable.VerticalFlick
                    model: pageState.cards
                    delegate: PracticeCard {
                        page: pageState
                    }
                }

                Column {
                    objectName: "hint"
                    visible: !pageState.hasExclusive
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 0
                    Layout.bottomMargin: ScreenUtil.w(30)
                    spacing: ScreenUtil.w(16)
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: ScreenUtil.w(86)
                        height: ScreenUtil.w(100)
                        source: "qrc:/assets/images/lesson/no_personal.png"
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "点击下方按钮，生成专属强化练习！"
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(18)
                    }
                }

                GoldButton {
                    objectName: "generateButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: ScreenUtil.w(40)
                    text: "生成专属强化练习"
                    fontSize: ScreenUtil.sp(22)
                    onTapped: pageState.generateTapped()
                }
            }
        }
    }

    // Shown over the whole page while the last load failed.
    NetErrorDialog {
        objectName: "netError"
        anchors.fill: parent
        visible: page.holder.isError && !page.holder.isLoading
        onRetry: pageState.retry()
        onClose: pageState.closePage()
    }
}
