import QtQuick
import Kalvo
import Kalvo.Core

// The frame of the earlier lesson pages: on the background the app bar, the item pages and the
// slider with its action row on the left, the tabs with the catalogue or the chat on the right;
// the network-error panel instead of all of it while the last load failed. What differs from
// page to page is read from the page's state.
Item {
    id: frame
    required property EarlierPageState pageState
    // One item page of the page view, for a page of the family that shows its items its own
    // way: a delegate sized to the view (`ListView.view`), given the model's roles, and told
    // whether it is `inView`. The frame's own item page when not set.
    property Component itemPage: null

    readonly property real sideWidth: ScreenUtil.w(348)

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/bg.png"
        fillMode: Image.PreserveAspectCrop
    }

    NetErrorDialog {
        objectName: "netError"
        anchors.fill: parent
        visible: frame.pageState.showsNetError
        onRetry: frame.pageState.retry()
        onClose: frame.pageState.closePage()
    }

    Item {
        objectName: "frameContent"
        anchors.fill: parent
        visible: !frame.pageState.showsNetError

        Column {
            id: main
            width: parent.width - frame.sideWidth
            height: parent.height

            // App bar: the back control and, in an exercise's answer mode, the answer tabs.
            Item {
                id: appBar
                width: parent.width
                height: backRow.height + ScreenUtil.w(40)

                Item {
                    objectName: "backControl"
                    x: ScreenUtil.w(20)
                    y: ScreenUtil.w(20)
                    width: backRow.width
                    height: backRow.height
                    Row {
                        id: backRow
                        spacing: 10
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
                    TapHandler { onTapped: frame.pageState.backTapped() }
                }

                Rectangle {
                    objectName: "answerTabs"
                    visible: frame.pageState.answerTabsShown
                    anchors.verticalCenter: parent.verticalCenter
                    x: (parent.width + backRow.width + ScreenUtil.w(20)) / 2 - width / 2
                    width: ScreenUtil.w(220)
                    height: ScreenUtil.h(61)
                    radius: 39
                    color: Qt.rgba(1, 1, 1, 0.1)
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: ScreenUtil.w(6)
                        anchors.rightMargin: ScreenUtil.w(6)
                        AnswerTabButton { width: parent.width / 2; height: parent.height; index: 0; title: "答案"; pageState: frame.pageState }
                        AnswerTabButton { width: parent.width / 2; height: parent.height; index: 1; title: "原题"; pageState: frame.pageState }
                    }
                }
            }

            // The item pages.
            Item {
                id: contentArea
                width: parent.width
                height: parent.height - appBar.height - progress.height

                StepSpinner {
                    objectName: "loading"
                    anchors.centerIn: parent
                    width: ScreenUtil.w(96)
                    height: width
                    visible: frame.pageState.hasContent && frame.pageState.isLoading
                    running: visible
                    color: "#1EF9FF"
                }
                Loader {
                    anchors.fill: parent
                    active: frame.pageState.contentShown
                    sourceComponent: EarlierPageView {
                        pageState: frame.pageState
                        itemPage: frame.itemPage
                    }
                }
            }

            // The slider and the action row.
            Column {
                id: progress
                objectName: "progressBar"
                x: ScreenUtil.w(30)
                width: parent.width - ScreenUtil.w(30)
                visible: frame.pageState.progressShown
                height: visible ? implicitHeight : 0

                EarlierSlider {
                    width: parent.width
                    pageState: frame.pageState
                }
                EarlierActionRow {
                    width: parent.width
                    pageState: frame.pageState
                    sideWidth: frame.sideWidth
                }
            }
        }

        // Side panel: the two tabs, then the catalogue, the chat or nothing.
        Column {
            objectName: "sidePanel"
            x: parent.width - frame.sideWidth
            width: frame.sideWidth
            height: parent.height

            Row {
                id: tabs
                width: parent.width
                VideoTabWidget { width: parent.width / 2; index: 0; title: "目录"; pageState: frame.pageState }
                VideoTabWidget { width: parent.width / 2; index: 1; title: ""; pageState: frame.pageState }
            }
            Item {
                width: parent.width
                height: parent.height - tabs.height
                VideoCatalogWidget {
                    objectName: "catalog"
                    anchors.fill: parent
                    visible: LessonProvider.selectedTab === 0
                    playing: frame.pageState.isPlaying
                    pageState: frame.pageState
                    onItemSelected: frame.pageState.catalogChoice()
                }
                Loader {
                    anchors.fill: parent
                    active: LessonProvider.selectedTab !== 0 && LessonProvider.aiEnabled
                    sourceComponent: AiTeacherWidget { pageState: frame.pageState }
                }
            }
        }
    }
}
