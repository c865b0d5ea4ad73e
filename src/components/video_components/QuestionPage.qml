import QtQuick
import QtQuick.Shapes
import Kalvo
import Kalvo.Core

// One question of a quiz: the countdown ring, the stem, the options as buttons and, over
// them, the right-answer picture. Its state decides everything; a tap on an option goes
// to it.
Item {
    id: root

    required property QuestionPageState page
    // Top of the ring within the page.
    property real contentTop: ScreenUtil.w(80)
    property real numberSize: ScreenUtil.sp(34)
    // The wrongly chosen option turns about its centre, or else about its top-left corner.
    property bool shakeAboutCentre: false

    FrameAnimation {
        running: root.page.animating && root.visible
        onTriggered: root.page.tick()
    }

    Item {
        id: ring
        objectName: "countdown"
        readonly property real stroke: ScreenUtil.w(6)
        y: root.contentTop
        anchors.horizontalCenter: parent.horizontalCenter
        width: ScreenUtil.w(80)
        height: width

        Shape {
            anchors.fill: parent
            // Smooth edges for the small ring; it changes once a second.
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: "#3DFFFFFF"
                strokeWidth: ring.stroke
                fillColor: "transparent"
                PathAngleArc {
                    centerX: ring.width / 2
                    centerY: ring.height / 2
                    radiusX: (ring.width - ring.stroke) / 2
                    radiusY: radiusX
                    startAngle: 0
                    sweepAngle: 360
                }
            }
            ShapePath {
                strokeColor: root.page.ringColor
                strokeWidth: ring.stroke
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: ring.width / 2
                    centerY: ring.height / 2
                    radiusX: (ring.width - ring.stroke) / 2
                    radiusY: radiusX
                    startAngle: -90
                    sweepAngle: 360 * root.page.fraction
                }
            }
        }
        Text {
            objectName: "remaining"
            anchors.centerIn: parent
            text: root.page.remainingTime
            color: root.page.ringColor
            font.pixelSize: root.numberSize
            font.family: "HarmonyOS Sans Bold"
        }
    }

    SolutionHtmlWidget {
        id: stem
        objectName: "stem"
        x: ScreenUtil.w(80)
        y: ring.y + ring.height + ScreenUtil.h(40)
        width: root.width - 2 * x
        html: root.page.caption
        color: "white"
        fontSize: ScreenUtil.sp(28)
        fontFamily: "HarmonyOS Sans"
        textAlign: Text.AlignHCenter
    }

    ListView {
        id: options
        y: stem.y + stem.height + ScreenUtil.h(40)
        width: root.width
        height: Math.max(0, root.height - y - ScreenUtil.h(40))
        clip: true
        spacing: 20
        boundsBehavior: Flickable.DragOverBounds
        model: root.page.options
        delegate: Item {
            id: cell
            required property int index
            required property string text
            required property color fill
            required property color ink
            required property color border
            required property bool shaken
            readonly property real padding: 24

            width: ListView.view.width
            height: box.height

            Rectangle {
                id: box
                objectName: "option" + cell.index
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(ScreenUtil.w(350), Math.min(ScreenUtil.w(500), line.implicitWidth + 2 * cell.padding))
                height: Math.max(ScreenUtil.h(70), line.height + ScreenUtil.h(28))
                radius: ScreenUtil.h(35)
                color: cell.fill
                border.width: ScreenUtil.w(2)
                border.color: cell.border
                transformOrigin: root.shakeAboutCentre ? Item.Center : Item.TopLeft
                rotation: cell.shaken ? root.page.shakeAngle * 180 / Math.PI : 0
                antialiasing: rotation !== 0

                // Laid out at the widest a button may be; the button is as wide as the
                // text needs within its bounds.
                SolutionHtmlWidget {
                    id: line
                    x: cell.padding
                    width: ScreenUtil.w(500) - 2 * cell.padding
                    anchors.verticalCenter: parent.verticalCenter
                    html: cell.text
                    color: cell.ink
                    fontSize: ScreenUtil.sp(26)
                    fontFamily: "HarmonyOS Sans"
                    textAlign: Text.AlignLeft
                }
                TapHandler {
                    onTapped: root.page.answer(cell.index)
                }
            }
        }
    }

    // Over the page, centred above a strip of 200 at its bottom: one turn while it grows.
    Image {
        objectName: "rightPicture"
        visible: root.page.showRightPicture
        source: "qrc:/assets/images/lesson/answer_result_right.png"
        width: ScreenUtil.w(806)
        height: ScreenUtil.w(340)
        x: (root.width - width) / 2
        y: (root.height - 200 - height) / 2
        rotation: 360 * root.page.turn
        scale: root.page.turn
        asynchronous: true
        smooth: true
        mipmap: true
    }
}
