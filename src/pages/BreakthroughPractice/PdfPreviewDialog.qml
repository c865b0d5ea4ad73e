import QtQuick
import Kalvo
import Kalvo.Core

// The print preview of one practice over a dimmed page: the PDF page by page, or the wait
// while it is fetched, or the note that a personal practice is still being prepared; and
// "提交打印", which files the print request in every state.
Item {
    id: dialog
    required property PdfPreview preview
    property int routeId

    readonly property int state: preview ? preview.state : PdfPreview.Fetching

    // The barrier: a tap on it closes the preview.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    MouseArea {
        objectName: "barrier"
        anchors.fill: parent
        onClicked: dialog.preview.close()
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: panel
        objectName: "panel"
        anchors.horizontalCenter: parent.horizontalCenter
        width: ScreenUtil.w(960)
        height: parent.height

        Rectangle {
            id: viewer
            objectName: "viewer"
            x: ScreenUtil.w(100)
            width: parent.width - ScreenUtil.w(200)
            height: parent.height
            color: "white"
            clip: true

            // Taps on the viewer are not taps on the barrier.
            MouseArea {
                anchors.fill: parent
            }

            StepSpinner {
                objectName: "fetching"
                anchors.centerIn: parent
                visible: dialog.state === PdfPreview.Fetching
                running: visible
                color: "#1EF9FF"
            }

            ListView {
                id: pages
                objectName: "pages"
                anchors.fill: parent
                visible: dialog.state === PdfPreview.Ready
                model: visible ? dialog.preview.pageCount : 0
                orientation: ListView.Vertical
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                preferredHighlightBegin: 0
                preferredHighlightEnd: height
                highlightMoveDuration: 250
                boundsBehavior: Flickable.StopAtBounds
                // The next page is rendered before it is scrolled to.
                cacheBuffer: Math.max(0, height)
                delegate: PdfPageItem {
                    required property int index
                    objectName: "page_" + index
                    width: pages.width
                    height: pages.height
                    preview: dialog.preview
                    page: index
                }
                onCurrentIndexChanged: if (visible) dialog.preview.pageShown(currentIndex)
            }

            Column {
                objectName: "preparing"
                anchors.centerIn: parent
                visible: dialog.state === PdfPreview.Failed
                spacing: 0
                StepSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    color: "#1EF9FF"
                }
                Item { width: 1; height: ScreenUtil.w(15) }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "专属练习正在生成中…"
                    color: "#1EF9FF"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(22)
                }
                Item { width: 1; height: ScreenUtil.w(30) }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "可预约打印，完成后自动加入列表。"
                    color: Qt.rgba(0, 0, 0, 0.5)
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(20)
                }
            }
        }

        Rectangle {
            objectName: "strip"
            x: viewer.x
            width: viewer.width
            height: ScreenUtil.w(128)
            anchors.bottom: parent.bottom
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: "black" }
            }
            GoldButton {
                objectName: "submitButton"
                anchors.centerIn: parent
                text: "提交打印"
                icon: "qrc:/assets/images/lesson/breakthrough_print_purple.png"
                fontSize: ScreenUtil.sp(20)
                bold: true
                onTapped: dialog.preview.submit()
            }
        }

        Image {
            objectName: "closeControl"
            anchors.right: parent.right
            y: ScreenUtil.w(54)
            width: ScreenUtil.w(54)
            height: ScreenUtil.w(54)
            source: "qrc:/assets/images/lesson/close_dialog_video.png"
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.preview.close()
            }
        }
    }
}
