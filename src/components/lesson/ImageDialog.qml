import QtQuick
import QtQuick.Shapes
import Kalvo
import Kalvo.Core

// The viewer of a picture tapped in an answer, over the whole window: pinch, the wheel and a
// drag zoom and move it, a double tap zooms twofold about the tapped point and back; a single
// tap or the close button closes it. Only http and https pictures are loaded.
Item {
    id: dialog
    property string imageUrl
    property int routeId

    function close() { Navigator.close(dialog.routeId) }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.1)
    }

    ImageDialogState {
        id: zoom
        viewportSize: Qt.size(viewer.width, viewer.height)
    }

    Item {
        id: viewer
        objectName: "viewer"
        anchors.fill: parent
        clip: true

        Item {
            objectName: "zoomed"
            width: viewer.width
            height: viewer.height
            transform: Matrix4x4 { matrix: zoom.matrix }

            NetworkPicture {
                id: picture
                objectName: "picture"
                anchors.fill: parent
                url: dialog.imageUrl
            }
        }

        GestureArea {
            objectName: "gestures"
            anchors.fill: parent
            dragAxis: GestureArea.AnyDrag
            onPressedAt: position => zoom.tapDown(position)
            onTapped: dialog.close()
            onDoubleTapped: zoom.doubleTap()
            onDragStarted: zoom.beginPan()
            onDragUpdated: (position, offset) => zoom.updatePan(offset)
        }

        PinchHandler {
            id: pinch
            target: null
            onActiveChanged: if (active) zoom.beginPinch(pinch.centroid.position)
            onUpdated: zoom.updatePinch(pinch.activeScale, pinch.centroid.position)
        }

        WheelHandler {
            id: wheel
            target: null
            onWheel: event => zoom.wheel(wheel.point.position, event.angleDelta.y)
        }
    }

    // While loading: the share loaded once the size is known, a running ring before that.
    StepSpinner {
        objectName: "loading"
        anchors.centerIn: parent
        width: ScreenUtil.w(64)
        height: ScreenUtil.w(64)
        visible: running
        running: picture.status === NetworkPicture.Loading && picture.progress < 0
        color: "white"
    }
    Shape {
        objectName: "progress"
        anchors.centerIn: parent
        width: ScreenUtil.w(64)
        height: ScreenUtil.w(64)
        visible: picture.status === NetworkPicture.Loading && picture.progress >= 0
        // Smooth edges, only while it shows.
        layer.enabled: visible
        layer.samples: 4
        ShapePath {
            strokeColor: "white"
            strokeWidth: ScreenUtil.w(6)
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ScreenUtil.w(32)
                centerY: ScreenUtil.w(32)
                radiusX: ScreenUtil.w(29)
                radiusY: ScreenUtil.w(29)
                startAngle: -90
                sweepAngle: 360 * Math.max(0, picture.progress)
            }
        }
    }

    Image {
        objectName: "broken"
        anchors.centerIn: parent
        width: ScreenUtil.w(100)
        height: ScreenUtil.w(100)
        visible: picture.status === NetworkPicture.Error
        source: "qrc:/assets/images/ai/image_broken.png"
        opacity: 0.54
        smooth: true
        mipmap: true
    }

    Rectangle {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: ScreenUtil.w(20)
        width: ScreenUtil.w(24 + 2 * 16)
        height: width
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.26)
        Image {
            anchors.centerIn: parent
            width: ScreenUtil.w(24)
            height: ScreenUtil.w(24)
            source: "qrc:/assets/images/ai/image_close.png"
            smooth: true
            mipmap: true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.close()
        }
    }
}
