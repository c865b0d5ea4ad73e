import QtQuick
import Kalvo.Core

// An on/off switch whose value the owner holds: a tap emits changed(!value), and the thumb
// slides once the owner sets the new value.
Item {
    id: sw
    property bool value: false
    // Accepted for the owner's convenience; the thumb is always white.
    property color activeThumbColor: "white"
    property color inactiveThumbColor: "white"
    property color activeTrackColor: "#1EF9FF"
    property color inactiveTrackColor: "#4A5670"
    property real thumbSize: 24
    property real trackHeight: 22
    signal changed(bool on)

    implicitWidth: trackHeight * 2
    implicitHeight: thumbSize

    CustomSwitchState {
        id: switchState
        value: sw.value
        onChangeRequested: on => sw.changed(on)
    }

    FrameAnimation {
        running: switchState.moving
        onTriggered: switchState.tick()
    }

    Rectangle {
        objectName: "track"
        width: sw.trackHeight * 2
        height: sw.trackHeight
        y: (sw.thumbSize - sw.trackHeight) / 2
        radius: sw.trackHeight / 2
        color: sw.value ? sw.activeTrackColor : sw.inactiveTrackColor
    }

    Rectangle {
        objectName: "thumb"
        width: sw.thumbSize
        height: sw.thumbSize
        radius: sw.thumbSize / 2
        x: switchState.position * (sw.trackHeight * 2 - sw.thumbSize)
        color: "white"
        antialiasing: true
    }

    MouseArea {
        anchors.fill: parent
        onClicked: switchState._handleTap()
    }
}
