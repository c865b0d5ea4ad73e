import QtQuick
import Kalvo.Core

// The wait indicator of every page: ten outlined dots round a circle in `color`, filling one
// by one and emptying again, drawn as the Basic style's busy indicator draws them (`padding`
// of space round them, dots of a twelfth of the smaller side). It redraws only when a dot
// changes, ten times a second, and not at all while it is stopped or hidden.
Item {
    id: spinner
    property bool running: true
    property color color: "#353637"
    property real padding: 6

    implicitWidth: 48 + 2 * padding
    implicitHeight: 48 + 2 * padding

    StepSpinnerClock {
        id: clock
        running: spinner.running
        shown: spinner.visible && dots.width > 0 && dots.height > 0
    }

    Item {
        id: dots
        x: spinner.padding
        y: spinner.padding
        width: Math.max(0, spinner.width - 2 * spinner.padding)
        height: Math.max(0, spinner.height - 2 * spinner.padding)
        visible: spinner.running
        opacity: clock.fade

        readonly property real side: Math.min(width, height)
        readonly property int radius: Math.floor(side / 12)
        // From the centre of the circle to a dot's centre.
        readonly property real reach: side / 2 - radius

        Repeater {
            model: clock.dotCount
            delegate: Rectangle {
                required property int index
                readonly property real angle: 2 * Math.PI * index / clock.dotCount
                x: (dots.width - dots.side) / 2 + dots.reach + dots.reach * Math.sin(angle)
                y: (dots.height - dots.side) / 2 + dots.reach - dots.reach * Math.cos(angle)
                width: 2 * dots.radius
                height: 2 * dots.radius
                radius: dots.radius
                antialiasing: true
                border.width: 1
                border.color: spinner.color
                color: clock.isFilled(clock.step, index) ? spinner.color : "transparent"
            }
        }
    }
}
