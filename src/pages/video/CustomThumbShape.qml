import QtQuick

// The rounded-rectangle thumb of the players' progress sliders. It asks for a square that leaves
// room for the enlarged thumb and draws only the thumb, centred on it (it may stand out of the
// square).
Item {
    id: shape
    property real thumbWidth
    property real thumbHeight
    property real radius
    property color color: "white"
    property bool enlarged

    implicitWidth: 2 * (enlarged ? radius + 16 : radius)
    implicitHeight: implicitWidth

    Rectangle {
        anchors.centerIn: parent
        width: shape.thumbWidth
        height: shape.thumbHeight
        radius: shape.radius
        color: shape.color
        antialiasing: true
    }
}
