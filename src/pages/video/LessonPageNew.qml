import QtQuick
import Kalvo
import Kalvo.Core

// The lesson page: the whole lesson played on one player, the content of the current item,
// the control row under it and the side panel with the catalogue and the AI teacher.
Item {
    id: page
    required property real lessonId
    property int routeId

    // Esc and the window's back action go through the back control, so the position is stored.
    function handleBack() {
        logic.back()
        return true
    }

    LessonPageNewState {
        id: logic
        lessonId: page.lessonId
        routeId: page.routeId
    }
    Component.onCompleted: logic.start()

    readonly property bool loading: LessonNewProvider.isLoading
    readonly property real sideWidth: ScreenUtil.w(348) + ScreenUtil.w(10)

    Image {
        id: pageBackground
        anchors.fill: parent
        source: "qrc:/assets/images/lesson/lesson_bg.png"
        fillMode: Image.PreserveAspectCrop
    }

    Item {
        id: main
        width: parent.width - (page.loading ? 0 : page.sideWidth)
        height: parent.height

        // The top bar shows while loading too: there is always a way back.
        Item {
            id: topBar
            width: parent.width
            height: ScreenUtil.h(90)
            Item {
                objectName: "backControl"
                x: ScreenUtil.w(27)
                width: backRow.width
                height: parent.height
                Row {
                    id: backRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: ScreenUtil.w(10)
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: ScreenUtil.w(35)
                        height: width
                        source: "qrc:/assets/images/back.png"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "返回"
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(26)
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: logic.back()
                }
            }
        }

        Item {
            id: contentArea
            objectName: "contentArea"
            visible: !page.loading
            anchors.top: topBar.bottom
            anchors.bottom: controlArea.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: ScreenUtil.w(20)
            anchors.rightMargin: ScreenUtil.w(10)
            clip: true

            Loader {
                objectName: "videoContent"
                anchors.fill: parent
                active: !page.loading && (logic.shownKind === 0 || logic.shownKind === 3)
                sourceComponent: NewVideoItem {
                    page: logic
                    backdrop: pageBackground
                    showLogo: logic.showLogo
                    showTitleIcon: logic.showTitleIcon
                    titleIcon: logic.titleIcon
                    onSeek: seconds => logic.seekTo(seconds)
                }
            }
            // One quiz per activity item.
            Repeater {
                model: logic.shownKind === 1 ? logic.contentKey : []
                AnswerResultWidget {
                    objectName: "quizContent"
                    width: contentArea.width
                    height: contentArea.height
                    questions: logic.currentItem.data
                    onFinish: logic.quizFinished()
                }
            }
            // One countdown (or review) per exercise item.
            Repeater {
                model: logic.shownKind === 2 ? logic.contentKey : []
                LessonExerciseSlot {
                    required property int modelData
                    width: contentArea.width
                    height: contentArea.height
                    pageState: logic
                    itemIndex: modelData
                    item: logic.currentItem
                    lessonId: page.lessonId
                }
            }
            // The area's two top corners are rounded, over any content.
            Repeater {
                model: 2
                BackdropCorner {
                    required property int index
                    objectName: "contentCorner"
                    z: 1
                    backdrop: pageBackground
                    radius: ScreenUtil.r(15)
                    atRight: index === 1
                    placeKey: [page.width, page.height, contentArea.width, contentArea.height]
                }
            }
        }

        Item {
            id: controlArea
            anchors.bottom: parent.bottom
            width: parent.width
            height: row.visible ? row.implicitHeight : 0
            LessonControlRow {
                id: row
                x: ScreenUtil.w(30)
                width: parent.width - x
                visible: !page.loading && LessonNewProvider.itemCount > 0
                pageState: logic
            }
        }
    }

    LessonSidePanel {
        objectName: "sidePanel"
        visible: !page.loading
        x: parent.width - page.sideWidth
        width: ScreenUtil.w(348)
        height: parent.height
        pageState: logic
    }

    StepSpinner {
        objectName: "spinner"
        anchors.centerIn: parent
        width: ScreenUtil.w(96)
        height: width
        running: visible
        visible: page.loading && !LessonNewProvider.loadFailed
        color: "#1EF9FF"
    }

    NetErrorDialog {
        objectName: "loadError"
        anchors.fill: parent
        anchors.topMargin: topBar.height
        visible: LessonNewProvider.loadFailed
        onRetry: logic.retry()
        onClose: logic.closeFailed()
    }
}
