import QtQuick
import Kalvo

// The teacher is still writing: three dots that swell one after the other, only while shown.
Row {
    id: mark
    property color color: "#1EF9FF"
    readonly property real dot: ScreenUtil.r(10)

    spacing: dot * 0.8
    height: dot * 2

    Repeater {
        model: 3
        delegate: Rectangle {
            id: dotItem
            required property int index
            anchors.verticalCenter: parent.verticalCenter
            width: mark.dot
            height: mark.dot
            radius: width / 2
            color: mark.color
            SequentialAnimation on opacity {
                running: mark.visible
                loops: Animation.Infinite
                PauseAnimation { duration: dotItem.index * 200 }
                NumberAnimation { from: 0.35; to: 1; duration: 300; easing.type: Easing.InOutQuad }
                NumberAnimation { to: 0.35; duration: 300; easing.type: Easing.InOutQuad }
                PauseAnimation { duration: (2 - dotItem.index) * 200 }
            }
        }
    }
}
