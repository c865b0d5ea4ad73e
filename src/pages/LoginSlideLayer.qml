import QtQuick

// One layer of the sign-in page's slideshow: a picture covering the page, zoomed and faded
// by the layer's progress, and a slogan with its source line that only fade.
Item {
    id: layer
    property url source
    // Decode the picture on the user-interface thread: for the first picture in front, which
    // the page's first frame shows. Any other picture is decoded in the background while the
    // other layer covers this one (a layer changes its picture only then).
    property bool decodeAtOnce: false
    property string slogan
    property string sourceLine
    property real pictureScale: 1
    property real fade: 1
    property real dx: 1
    property real dy: 1
    // Its picture is in and fully opaque: nothing under the layer shows (the pictures have no
    // transparent parts and are zoomed to cover the page).
    readonly property bool coversAll: picture.status === Image.Ready && fade >= 1

    Image {
        id: picture
        objectName: "slidePicture"
        anchors.fill: parent
        source: layer.source
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 1920
        sourceSize.height: 1080
        asynchronous: !layer.decodeAtOnce
        smooth: true
        scale: layer.pictureScale
        opacity: layer.fade
    }

    Text {
        objectName: "slogan"
        anchors.right: parent.right
        anchors.rightMargin: 400 * layer.dx
        y: 270 * layer.dy
        text: layer.slogan
        textFormat: Text.PlainText
        color: "white"
        font.family: "HarmonyOS Sans Bold"
        font.bold: true
        font.pixelSize: Math.max(1, 36 * layer.dx)
        opacity: layer.fade
        style: Text.Raised
        styleColor: "#40000000"
    }

    Text {
        objectName: "sloganSource"
        anchors.right: parent.right
        anchors.rightMargin: 300 * layer.dx
        y: 350 * layer.dy
        text: layer.sourceLine
        textFormat: Text.PlainText
        color: "white"
        font.family: "HarmonyOS Sans Bold"
        font.bold: true
        font.pixelSize: Math.max(1, 36 * layer.dx)
        opacity: layer.fade
        style: Text.Raised
        styleColor: "#40000000"
    }
}
