import QtQuick
import Qt5Compat.GraphicalEffects

// One corner of an area whose content cuts only to rectangles (the video picture is drawn
// straight into the window), rounded by laying over it what shows around the area: the still
// `backdrop` under the page, with `tint` over it for the layers in between. What it lays down
// is drawn again only when the backdrop or the corner's place changes, never for a frame of
// what it covers.
Item {
    id: corner
    property Item backdrop
    property real radius
    property bool atRight
    property bool atBottom
    property color tint: "transparent"
    // Whatever moves the area against the backdrop (sizes of the items around it): the corner
    // finds its place again when it changes.
    property var placeKey

    width: radius
    height: radius
    x: atRight && parent ? parent.width - width : 0
    y: atBottom && parent ? parent.height - height : 0
    visible: backdrop !== null && radius > 0

    readonly property rect place: {
        void placeKey
        void corner.x
        void corner.y
        void corner.width
        if (!corner.backdrop || !corner.parent)
            return Qt.rect(0, 0, 0, 0)
        const at = corner.mapToItem(corner.backdrop, 0, 0)
        return Qt.rect(at.x, at.y, corner.width, corner.height)
    }

    Item {
        id: around
        anchors.fill: parent
        visible: false
        ShaderEffectSource {
            anchors.fill: parent
            sourceItem: corner.visible ? corner.backdrop : null
            sourceRect: corner.place
        }
        Rectangle {
            anchors.fill: parent
            color: corner.tint
        }
    }
    Item {
        id: arc
        anchors.fill: parent
        visible: false
        Rectangle {
            x: corner.atRight ? -corner.width : 0
            y: corner.atBottom ? -corner.height : 0
            width: 2 * corner.width
            height: 2 * corner.height
            radius: corner.width
        }
    }
    OpacityMask {
        anchors.fill: parent
        source: around
        maskSource: arc
        invert: true
    }
}
