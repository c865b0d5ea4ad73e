import QtQuick
import QtQuick.Controls.Basic
import Kalvo
import Kalvo.Core

// The dialog's progress slider, as the bar's track or as the thin line under a hidden bar:
// every move seeks.
Slider {
    id: slider

    property ExerciseVideoState exercise
    property real trackHeight
    property real thumbWidth
    property real thumbHeight
    property real thumbRadius
    property bool enlarged

    padding: 0
    from: 0
    to: slider.exercise ? slider.exercise.sliderMaximum : 1
    value: slider.exercise ? slider.exercise.sliderValue : 0
    onMoved: slider.exercise.slide(slider.value)

    background: Item {
        x: slider.leftPadding
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: slider.availableWidth
        height: slider.trackHeight
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.2)
        }
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: "#1EF9FF"
        }
    }
    handle: CustomThumbShape {
        x: slider.leftPadding + slider.visualPosition * slider.availableWidth - width / 2
        y: slider.topPadding + (slider.availableHeight - height) / 2
        thumbWidth: slider.thumbWidth
        thumbHeight: slider.thumbHeight
        radius: slider.thumbRadius
        color: "white"
        enlarged: slider.enlarged
    }
}
