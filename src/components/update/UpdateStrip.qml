import QtQuick
import QtQuick.Window
import Kalvo.Core

// The sign-in page's update strip: over the page's top right corner while a newer version
// is offered, with the download's progress and the way into the update dialog. The page
// places it last (above its other layers) and calls startUpdater() at its first showing.
Item {
    id: strip
    anchors.fill: parent
    z: 1000

    // The sign-in page's own scale factors.
    property real dx: (Window.window ? Window.window.width : 1920) / 1920
    property real dy: (Window.window ? Window.window.height : 1080) / 1080

    readonly property bool complete: UpdateProvider.progress === 1.0
    readonly property string version: UpdateProvider.versionInfo ? UpdateProvider.versionInfo.version : ""

    // One version check at the end of the page's first frame, then the periodic check.
    function startUpdater() {
        const w = strip.Window.window
        if (w) {
            firstFrame.pending = true
            firstFrame.target = w
        } else {
            AppUpdater.startFromSignInPage(strip) // nothing is drawn: no frame to wait for
        }
    }
    Connections {
        id: firstFrame
        // Frames swapped on the render thread arrive queued: only the first one counts.
        property bool pending: false
        target: null
        ignoreUnknownSignals: true
        function onFrameSwapped() {
            if (!firstFrame.pending)
                return
            firstFrame.pending = false
            firstFrame.target = null
            AppUpdater.startFromSignInPage(strip)
        }
    }

    Rectangle {
        id: box
        objectName: "updateStripBox"
        visible: UpdateProvider.hasNewVersion
        anchors.right: parent.right
        anchors.rightMargin: 40 * strip.dx
        y: 40 * strip.dy
        width: content.width + 48 * strip.dx
        height: content.height + 38 * strip.dy
        radius: 15
        color: Qt.rgba(0, 0, 0, 0.3)
        border.width: 1 * strip.dx
        border.color: Qt.rgba(1, 1, 1, 0.2)

        MouseArea {
            anchors.fill: parent
            onClicked: AppUpdater.tapStrip(strip)
        }

        Column {
            id: content
            anchors.centerIn: parent
            spacing: 16 * strip.dy

            Item {
                width: bar.width
                height: Math.max(texts.height, button.height)

                Column {
                    id: texts
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8 * strip.dy
                    Row {
                        spacing: 4 * strip.dx
                        Text {
                            objectName: "versionLine"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "已有更新  版本：" + strip.version
                            color: "white"
                            font.family: "HarmonyOS Sans"
                            font.pixelSize: 20 * strip.dx
                            textFormat: Text.PlainText
                        }
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20 * strip.dx
                            height: width
                            source: "qrc:/assets/images/version/version_arrow.png"
                        }
                    }
                    Text {
                        objectName: "progressLine"
                        text: strip.complete ? "下载已完成"
                                             : "已下载" + UpdateProvider.downloadedMB + "/" + UpdateProvider.totalMB + "MB"
                        color: "white"
                        opacity: 0.7
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: 14 * strip.dx
                        textFormat: Text.PlainText
                    }
                }

                Rectangle {
                    id: button
                    objectName: "updateStripButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 112 * strip.dx
                    height: 44 * strip.dy
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.15)
                    gradient: strip.complete ? readyGradient : null
                    Gradient {
                        id: readyGradient
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: "#FF6F83" }
                        GradientStop { position: 1.0; color: "#FF3854" }
                    }
                    Text {
                        objectName: "updateStripButtonLabel"
                        anchors.centerIn: parent
                        text: strip.complete ? "去更新" : "下载中"
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: 18 * strip.dx
                        textFormat: Text.PlainText
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: AppUpdater.tapStripButton(strip)
                    }
                }
            }

            Rectangle {
                id: bar
                objectName: "updateStripBar"
                width: 370 * strip.dx
                height: 6 * strip.dy
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.3)
                Rectangle {
                    objectName: "updateStripBarFill"
                    width: parent.width * Math.max(0, Math.min(1, UpdateProvider.progress))
                    height: parent.height
                    radius: parent.radius
                    color: "#FF3854"
                }
            }
        }
    }
}
