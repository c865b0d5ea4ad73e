import QtQuick
import Kalvo
import Kalvo.Core

// The picture of the video item on screen, drawn from the page's own player: no background of
// its own, and in place of the picture a loading indicator while `showLoading` holds (the
// player plays on behind it). A tap anywhere in the box, beside its left margin, plays or
// pauses.
Item {
    id: item
    property MediaPlayer controller
    property bool showLogo
    property bool showLoading

    StepSpinner {
        objectName: "loading"
        anchors.centerIn: parent
        width: ScreenUtil.w(96)
        height: width
        visible: item.showLoading
        running: visible
    }

    Item {
        id: box
        objectName: "box"
        x: ScreenUtil.w(30)
        width: parent.width - x
        height: Math.min(parent.height, ScreenUtil.screenHeight * 0.8)
        anchors.verticalCenter: parent.verticalCenter
        visible: !item.showLoading

        Item {
            id: picture
            objectName: "picture"
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height * 16 / 9)
            height: width * 9 / 16
            clip: true

            VideoView {
                anchors.fill: parent
                player: item.controller
                pauseInBackground: true
            }
            Image {
                objectName: "logo"
                visible: item.showLogo
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: ScreenUtil.h(9)
                width: ScreenUtil.w(315)
                height: ScreenUtil.h(142)
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignRight
                source: "qrc:/assets/images/lesson/kalvo_logo.png"
            }
        }

        MouseArea {
            objectName: "tapArea"
            anchors.fill: parent
            enabled: item.controller !== null
            onClicked: item.controller.playOrPause()
        }
    }
}
