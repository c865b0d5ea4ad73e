import QtQuick
import Kalvo.Core

// One toast: its box springs open over the first quarter of its time, stands, and fades over
// the last quarter. The time is read from the scheduler, so the manual clock drives it too.
Item {
    id: toast
    required property string msg
    required property int duration
    required property bool noInit
    // Scheduler time the toast was shown at, in ms since the epoch.
    required property real shownAt
    property real elapsed: Toasts.elapsedSince(shownAt)

    scale: Toasts.scaleOf(elapsed, duration)
    opacity: Toasts.opacityOf(elapsed, duration)

    FrameAnimation {
        running: toast.visible && toast.elapsed < toast.duration
        onTriggered: toast.elapsed = Toasts.elapsedSince(toast.shownAt)
    }

    Image {
        anchors.fill: parent
        source: "qrc:/" + Toasts.background(toast.msg)
        smooth: true
        mipmap: true
    }

    Text {
        objectName: "toastText"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 12
        anchors.bottomMargin: 16
        text: toast.msg
        textFormat: Text.PlainText
        color: "white"
        font.family: "HarmonyOS Sans Bold"
        font.pixelSize: 16
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: 3
    }
}
