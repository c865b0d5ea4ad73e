import QtQuick
import QtQuick.Shapes
import Kalvo
import Kalvo.Core

// One HTML fragment of the service (stem, option, answer, chat message) with its formulas,
// pictures and tables. Its height follows its content; without a width of its own it
// takes the fragment's natural width.
Item {
    id: root

    property string html
    property color color: "white"
    // Text size in pixels; left undefined, the text is 22.sp.
    property var fontSize
    property string fontFamily
    property int textAlign: Text.AlignLeft
    property real lineHeight: 1.6
    property int maxLines: 140
    // A tap on a picture, with its URL.
    signal imageTap(string url)

    readonly property HtmlLayout htmlLayout: fragmentLayout

    implicitWidth: fragmentLayout.implicitWidth
    implicitHeight: fragmentLayout.height

    HtmlLayout {
        id: fragmentLayout
        html: root.html
        color: root.color
        fontSize: root.fontSize
        defaultFontSize: ScreenUtil.sp(22)
        fontFamily: root.fontFamily
        textAlign: root.textAlign
        lineHeight: root.lineHeight
        maxLines: root.maxLines
        availableWidth: root.width
        minTableWidth: ScreenUtil.w(300)
        borderWidth: ScreenUtil.w(1)
        brokenIconSize: ScreenUtil.sp(24)
        progressSize: ScreenUtil.r(36)
        devicePixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    }

    // The common case, one piece of text without a table, is drawn by this one item; the
    // rest is made only when it is needed: a fragment with tables piece by piece, each
    // table in a box that scrolls sideways, and rings over pictures still loading.
    HtmlSegmentItem {
        width: root.width
        height: fragmentLayout.height
        visible: !fragmentLayout.pieced
        layout: fragmentLayout.pieced ? null : fragmentLayout
        segment: 0
        onImageTapped: url => root.imageTap(url)
    }

    Loader {
        active: fragmentLayout.pieced || fragmentLayout.loadingPictures
        sourceComponent: fragmentLayout.pieced ? pieces : rings
    }

    Component {
        id: rings
        Rings {
            info: fragmentLayout.segmentCount > 0 ? fragmentLayout.segments[0] : ({})
            layout: fragmentLayout
            ringColor: root.color
        }
    }

    Component {
        id: pieces
        Item {
            Repeater {
                model: fragmentLayout.segmentCount
                delegate: Loader {
                    id: segmentLoader
                    required property int index
                    readonly property var info: fragmentLayout.segments[index] || ({})
                    y: info.y || 0
                    width: info.width || 0
                    height: info.height || 0
                    visible: info.visible === true
                    sourceComponent: info.table ? tableSegment : flowSegment

                    Component {
                        id: flowSegment
                        SegmentView {
                            layout: fragmentLayout
                            segment: segmentLoader.index
                            info: segmentLoader.info
                            ringColor: root.color
                            onImageTapped: url => root.imageTap(url)
                        }
                    }
                    Component {
                        id: tableSegment
                        Flickable {
                            clip: true
                            contentWidth: segmentLoader.info.contentWidth || 0
                            contentHeight: height
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            interactive: contentWidth > width + 0.5
                            SegmentView {
                                width: segmentLoader.info.contentWidth || 0
                                height: segmentLoader.height
                                layout: fragmentLayout
                                segment: segmentLoader.index
                                info: segmentLoader.info
                                ringColor: root.color
                                onImageTapped: url => root.imageTap(url)
                            }
                        }
                    }
                }
            }
        }
    }

    // Ids of the file are out of reach here: everything comes in through properties.
    component SegmentView: HtmlSegmentItem {
        id: view
        property var info: ({})
        property color ringColor: "white"

        Rings {
            info: view.info
            layout: view.layout
            ringColor: view.ringColor
        }
    }

    // Pictures still loading in a segment: a ring each, filled by the fraction received
    // when it is known.
    component Rings: Item {
        id: rings
        property var info: ({})
        property HtmlLayout layout
        property color ringColor: "white"

        Repeater {
            model: rings.info.loading && rings.info.loading.length > 0 ? rings.info.loading : 0
            delegate: LoadingRing {
                required property var modelData
                x: modelData.x
                y: modelData.y
                width: modelData.width
                height: modelData.height
                ringColor: rings.ringColor
                fraction: rings.layout && rings.layout.progressRevision >= 0 ? rings.layout.progress(modelData.url) : -1
            }
        }
    }

    component LoadingRing: Item {
        id: ring
        property color ringColor: "white"
        property real fraction: -1 // unknown
        readonly property real diameter: Math.min(width, height, ScreenUtil.r(36))

        Shape {
            id: shape
            anchors.centerIn: parent
            width: ring.diameter
            height: ring.diameter
            ShapePath {
                strokeColor: ring.ringColor
                strokeWidth: Math.max(2, ring.diameter / 9)
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: shape.width / 2
                    centerY: shape.height / 2
                    radiusX: shape.width / 2 - Math.max(2, ring.diameter / 9) / 2
                    radiusY: radiusX
                    startAngle: -90
                    sweepAngle: ring.fraction >= 0 ? 360 * ring.fraction : 90
                }
            }
            RotationAnimator on rotation {
                running: ring.fraction < 0 && ring.visible
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
    }
}
