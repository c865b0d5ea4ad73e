import QtQuick
import Kalvo
import Kalvo.Core

// The whole-lesson progress bar at the bottom of its area, with chapter markers and titles,
// item ticks and, while it is dragged, a preview of the item under the finger above it.
Item {
    id: slider
    signal seek(real seconds)
    signal dragging(bool value)

    readonly property color accent: "#1EF9FF"
    readonly property alias sliderState: state_

    VideoProgressSliderState {
        id: state_
        barWidth: bar.width
        onSeek: seconds => slider.seek(seconds)
        onDragging: value => slider.dragging(value)
    }
    Component.onCompleted: state_.start()

    Item {
        id: preview
        objectName: "preview"
        visible: state_.showPreview
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bar.top
        readonly property var shown: state_.items[Math.round(carousel.page)] ?? ({})

        MouseArea {
            anchors.fill: parent
            onClicked: state_.showPreview = !state_.showPreview
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: ScreenUtil.h(134)
            Rectangle {
                id: card
                anchors.horizontalCenter: parent.horizontalCenter
                width: ScreenUtil.w(390)
                height: ScreenUtil.w(219)
                radius: ScreenUtil.r(10)
                clip: true
                color: "transparent"
                border.color: Qt.rgba(1, 1, 1, 77 / 255)
                border.width: 2
                // The preview is hidden while its pictures load: they are decoded off the UI
                // thread.
                Image {
                    anchors.fill: parent
                    source: "qrc:/assets/images/lesson/video_background.png"
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Image {
                    anchors.fill: parent
                    visible: preview.shown.type === "video" && !preview.shown.coverApart
                    source: visible ? preview.shown.cover : ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Column {
                    anchors.fill: parent
                    visible: preview.shown.type === "video" && preview.shown.coverApart === true
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: ScreenUtil.w(100)
                        height: ScreenUtil.w(40)
                        visible: (preview.shown.titlePicture ?? "") !== ""
                        source: visible ? preview.shown.titlePicture : ""
                        fillMode: Image.PreserveAspectFit
                    }
                    Image {
                        width: parent.width
                        height: parent.height - ScreenUtil.w(40)
                        source: parent.visible ? preview.shown.cover : ""
                        fillMode: Image.PreserveAspectFit
                        verticalAlignment: Image.AlignTop
                        asynchronous: true
                    }
                }
                Image {
                    anchors.fill: parent
                    visible: preview.shown.type !== undefined && preview.shown.type !== "video"
                    source: preview.shown.type === "exercise" ? "qrc:/assets/images/lesson/exercise.png"
                                                              : "qrc:/assets/images/lesson/activity.png"
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
            Item { width: 1; height: ScreenUtil.h(30) }
            ListView {
                id: carousel
                objectName: "carousel"
                anchors.horizontalCenter: parent.horizontalCenter
                width: ScreenUtil.w(800)
                height: ScreenUtil.h(50)
                orientation: ListView.Horizontal
                interactive: false
                clip: true
                model: state_.items
                readonly property real pageWidth: width * 0.2
                // The page shown, as a fraction while it moves.
                property real page: state_.carouselPage
                Behavior on page {
                    NumberAnimation { duration: 200; easing.type: Easing.InOutCubic }
                }
                contentX: (page - 2) * pageWidth - originX
                delegate: Item {
                    id: pageItem
                    required property int index
                    required property var modelData
                    readonly property real d: Math.abs(index - carousel.page)
                    readonly property color tone: Qt.tint(slider.accent, Qt.rgba(1, 1, 1, Math.min(1, d)))
                    width: carousel.pageWidth
                    height: carousel.height
                    Rectangle {
                        visible: pageItem.modelData.firstKnowledge
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: name.left
                        anchors.rightMargin: ScreenUtil.w(20) - (name.width - name.paintedWidth) / 2
                        width: ScreenUtil.w(1)
                        height: ScreenUtil.h(22)
                        color: pageItem.tone
                    }
                    Text {
                        id: name
                        anchors.fill: parent
                        anchors.leftMargin: ScreenUtil.w(10)
                        anchors.rightMargin: ScreenUtil.w(10)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: pageItem.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: pageItem.tone
                        font.family: carousel.page === pageItem.index ? "HarmonyOS Sans Bold" : "HarmonyOS Sans"
                        font.weight: Font.Medium
                        font.pixelSize: ScreenUtil.sp(30) * Math.max(0.8, Math.min(1.0, 1 - 0.4 * pageItem.d))
                    }
                }
            }
            Item { width: 1; height: ScreenUtil.h(10) }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                Text {
                    anchors.baseline: totalText.baseline
                    text: state_.timeText + " "
                    color: slider.accent
                    font.family: "HarmonyOS Sans Bold"
                    font.pixelSize: ScreenUtil.sp(24)
                }
                Text {
                    id: totalText
                    text: "/" + state_.totalText
                    color: "white"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(22)
                }
            }
        }
    }

    Item {
        id: bar
        objectName: "bar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: state_.controlsShown ? ScreenUtil.h(70) : ScreenUtil.h(60)
        readonly property bool shown: state_.controlsShown

        Rectangle {
            id: track
            objectName: "track"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: bar.shown ? ScreenUtil.h(10) : ScreenUtil.h(3)
            color: Qt.rgba(1, 1, 1, 0.2)
            Rectangle {
                width: parent.width * state_.fraction
                height: parent.height
                color: slider.accent
            }
        }
        Repeater {
            model: state_.chapterMarks
            Rectangle {
                required property real modelData
                x: modelData * bar.width - width / 2
                anchors.verticalCenter: parent.verticalCenter
                width: bar.shown ? ScreenUtil.h(6) : ScreenUtil.h(7)
                height: bar.shown ? ScreenUtil.h(16) : ScreenUtil.h(7)
                radius: bar.shown ? ScreenUtil.r(2) : ScreenUtil.r(7) / 2
                color: Qt.rgba(1, 1, 1, 128 / 255)
            }
        }
        Repeater {
            model: state_.chapterTitles
            Text {
                objectName: "chapterTitle"
                required property var modelData
                x: modelData.x + ScreenUtil.w(2)
                // Under the track: the title's box starts 36 (24 hidden) down the bar, the text
                // 10 below that.
                y: (bar.shown ? ScreenUtil.h(36) : ScreenUtil.h(24)) + ScreenUtil.h(10)
                text: modelData.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: modelData.accent ? slider.accent : Qt.rgba(1, 1, 1, 128 / 255)
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(18)
                font.weight: modelData.bold ? Font.Bold : Font.Normal
            }
        }
        Repeater {
            model: bar.shown ? state_.itemMarks : []
            Rectangle {
                required property real modelData
                x: modelData * bar.width
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenUtil.w(1)
                height: ScreenUtil.h(8)
                radius: ScreenUtil.r(4)
                color: Qt.rgba(1, 1, 1, 128 / 255)
            }
        }
        Rectangle {
            objectName: "thumb"
            visible: bar.shown
            x: state_.fraction * bar.width - width / 2
            anchors.verticalCenter: parent.verticalCenter
            width: state_.isSnapping ? ScreenUtil.w(13) : ScreenUtil.w(11)
            height: state_.isSnapping ? ScreenUtil.h(24) : ScreenUtil.h(20)
            radius: state_.isSnapping ? ScreenUtil.r(9) : ScreenUtil.r(6)
            color: state_.isSnapping ? Qt.rgba(0.118, 0.976, 1, 153 / 255) : "white"
        }
        MouseArea {
            objectName: "barArea"
            anchors.fill: parent
            preventStealing: true
            function valueAt(x) {
                return Math.max(0, Math.min(1, x / width)) * state_.totalTime
            }
            onPressed: mouse => {
                state_.touchDown(mouse.x / width)
                state_.changeStart()
                state_.change(valueAt(mouse.x))
            }
            onPositionChanged: mouse => state_.change(valueAt(mouse.x))
            onReleased: mouse => state_.changeEnd(valueAt(mouse.x))
        }
    }
}
