import QtQuick

// The mark of the item being played: three bars rising and falling out of step. It moves only
// while it is shown and its item plays, so a paused page draws nothing.
Item {
    id: mark
    property color color: "#1EF9FF"
    property bool playing: true

    Row {
        anchors.fill: parent
        spacing: mark.width / 7
        Repeater {
            model: 3
            Item {
                id: slot
                required property int index
                width: mark.width * 5 / 21
                height: mark.height

                Rectangle {
                    id: bar
                    anchors.bottom: parent.bottom
                    width: parent.width
                    radius: width / 2
                    color: mark.color
                    height: slot.height * 0.4

                    SequentialAnimation on height {
                        running: mark.visible && mark.playing
                        loops: Animation.Infinite
                        PauseAnimation { duration: slot.index * 160 }
                        NumberAnimation { to: slot.height; duration: 320; easing.type: Easing.InOutSine }
                        NumberAnimation { to: slot.height * 0.3; duration: 320; easing.type: Easing.InOutSine }
                        PauseAnimation { duration: (2 - slot.index) * 160 }
                    }
                }
            }
        }
    }
}
