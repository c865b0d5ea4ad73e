import QtQuick
import Kalvo
import Kalvo.Core

// The progress slider of the video on screen: its track, the played part in cyan and the
// rounded thumb. A drag seeks on every change; a tap on the track seeks only on the pages
// that say so. Hidden (and untouchable) unless a player is shown.
Item {
    id: slider
    required property EarlierPageState pageState

    property bool dragging: false
    property real dragValue: 0
    readonly property real value: dragging ? dragValue : pageState.sliderValue
    readonly property real ratio: pageState.sliderMaximum > 0 ? Math.min(Math.max(value / pageState.sliderMaximum, 0), 1) : 0

    objectName: "slider"
    visible: pageState.sliderShown
    height: visible ? thumb.implicitHeight : 0
    focus: visible && pageState.sliderTakesFocus

    function valueAt(x) {
        const track = Math.max(width - thumb.implicitWidth, 1)
        const r = Math.min(Math.max((x - thumb.implicitWidth / 2) / track, 0), 1)
        return Math.round(r * slider.pageState.sliderMaximum)
    }

    Rectangle {
        id: track
        x: thumb.implicitWidth / 2
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - thumb.implicitWidth
        height: ScreenUtil.h(10)
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.2)
        Rectangle {
            width: parent.width * slider.ratio
            height: parent.height
            radius: parent.radius
            color: "#1EF9FF"
        }
    }

    CustomThumbShape {
        id: thumb
        x: track.x + track.width * slider.ratio - width / 2
        anchors.verticalCenter: parent.verticalCenter
        thumbWidth: ScreenUtil.w(11)
        thumbHeight: ScreenUtil.h(20)
        radius: ScreenUtil.r(6)
        color: "white"
        enlarged: true
    }

    MouseArea {
        id: area
        property real pressX: 0
        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => {
            pressX = mouse.x
            slider.dragging = false
        }
        onPositionChanged: mouse => {
            if (!slider.dragging && Math.abs(mouse.x - pressX) >= Qt.styleHints.startDragDistance) {
                slider.dragging = true
                slider.pageState.sliderDragStarted()
            }
            if (slider.dragging) {
                slider.dragValue = slider.valueAt(mouse.x)
                slider.pageState.sliderMoved(slider.dragValue)
            }
        }
        onReleased: mouse => {
            if (slider.dragging) {
                slider.dragging = false
                slider.pageState.sliderDragEnded()
            } else if (slider.pageState.sliderTapSeeks) {
                slider.pageState.sliderDragStarted()
                slider.pageState.sliderMoved(slider.valueAt(mouse.x))
                slider.pageState.sliderDragEnded()
            }
        }
        onCanceled: slider.dragging = false
    }
}
