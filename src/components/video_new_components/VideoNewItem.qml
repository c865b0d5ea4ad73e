import QtQuick
import Kalvo
import Kalvo.Core

// A video item's picture on the earlier lesson page: the player the page made for the item,
// 16:9 on a red box with rounded top corners, the logo over its lower right corner. A tap on
// the picture plays or pauses; the box around it takes none.
Item {
    id: item
    property MediaPlayer controller
    property bool showLogo: true

    objectName: "videoNewItem"

    Item {
        id: box
        x: ScreenUtil.w(30)
        width: parent.width - x
        height: Math.min(parent.height, ScreenUtil.screenHeight * 0.8)
        anchors.verticalCenter: parent.verticalCenter
        // Only the top corners are round: the lower ones are cut off below the box.
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: ScreenUtil.r(15)
            color: "red"
        }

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
            TapHandler {
                onTapped: {
                    if (!item.controller)
                        return
                    if (item.controller.isPlaying())
                        item.controller.pause()
                    else
                        item.controller.play()
                }
            }
        }
    }
}
