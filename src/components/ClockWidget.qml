import QtQuick
import Kalvo.Core

// An analog clock with its date line 32 px below. Sized by its own factor, the window's
// width over 1920. The face lies over the hour and minute hands; the second hand sweeps
// over everything.
Item {
    id: clock
    readonly property real dx: (Window.width > 0 ? Window.width : ScreenScale.screenWidth) / 1920

    implicitWidth: 230 * dx
    implicitHeight: 200 * dx

    ClockWidgetState {
        id: clockState
    }

    FrameAnimation {
        running: clock.visible
        onTriggered: clockState.tick()
    }

    // Decoded at the width drawn, so sampled without mipmaps: the software renderer spent
    // 60 to 95 ms of the first frame on building the hands' mipmaps.
    component Hand: Image {
        required property real length
        required property real dx
        width: length * dx
        height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
        sourceSize.width: Math.max(1, Math.ceil(width))
        smooth: true
        antialiasing: true
    }

    // The hour and minute hands pivot at their left ends on the centre.
    Hand {
        objectName: "hourHand"
        length: 60
        dx: clock.dx
        source: "qrc:/assets/images/hour_hand.png"
        x: clock.width / 2
        y: (clock.height - height) / 2
        transformOrigin: Item.Left
        rotation: clockState.hourAngle
    }
    Hand {
        objectName: "minuteHand"
        length: 80
        dx: clock.dx
        source: "qrc:/assets/images/minute_hand.png"
        x: clock.width / 2
        y: (clock.height - height) / 2
        transformOrigin: Item.Left
        rotation: clockState.minuteAngle
    }
    Image {
        width: 200 * clock.dx
        height: width
        anchors.centerIn: parent
        source: "qrc:/assets/images/clock_face.png"
        // Decoded at the size drawn: sampled through mipmaps, the face cost the software
        // renderer about 4 ms on every frame of the sign-in page.
        sourceSize.width: Math.max(1, Math.ceil(width))
        sourceSize.height: Math.max(1, Math.ceil(height))
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    Hand {
        objectName: "secondHand"
        length: 230
        dx: clock.dx
        source: "qrc:/assets/images/second_hand.png"
        anchors.centerIn: parent
        rotation: clockState.secondAngle
    }

    Text {
        objectName: "dateLine"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: -32
        text: clockState.dateText
        color: Qt.rgba(1, 1, 1, 0.8)
        font.family: "HarmonyOS Sans"
        font.pixelSize: 20
    }
}
