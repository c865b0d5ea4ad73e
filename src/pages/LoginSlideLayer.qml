import QtQuick

// One layer of the sign-in page's slideshow: a picture covering the page, zoomed and faded
// by the layer's progress, and a slogan with its source line that only fade.
Item {
    id: layer
    property url source
    property string slogan
    property string sourceLine
    property real pictureScale: 1
    property real fade: 1
    property real dx: 1
    property real dy: 1
    // Its picture is in and fully opaque: nothing under the layer shows (the pictures have no
    // transparent parts and are zoomed to cover the page).
    readonly property bool coversAll: picture.status === Image.Ready && shown.fade >= 1
    // Its picture is in or could not be read. Pictures are decoded in the background: the
    // first while the rest of the page is made, any other while the other layer covers this
    // one (a layer changes its picture only then).
    readonly property bool pictureSettled: picture.status === Image.Ready || picture.status === Image.Error
    // Whether the layer follows what it is given. A covered sign-in page is never uncovered (a
    // sign-out makes a new one), so its layers stay as they stand: they change nothing on
    // screen, ask for no frame and decode no picture while the slideshow runs on.
    property bool following: true

    // What the layer shows: what it was given when it last followed.
    QtObject {
        id: shown
        property url source
        property string slogan
        property string sourceLine
        property real pictureScale: 1
        property real fade: 1
    }
    Binding { target: shown; property: "source"; value: layer.source; when: layer.following; restoreMode: Binding.RestoreNone }
    Binding { target: shown; property: "slogan"; value: layer.slogan; when: layer.following; restoreMode: Binding.RestoreNone }
    Binding { target: shown; property: "sourceLine"; value: layer.sourceLine; when: layer.following; restoreMode: Binding.RestoreNone }
    Binding { target: shown; property: "pictureScale"; value: layer.pictureScale; when: layer.following; restoreMode: Binding.RestoreNone }
    Binding { target: shown; property: "fade"; value: layer.fade; when: layer.following; restoreMode: Binding.RestoreNone }

    Image {
        id: picture
        objectName: "slidePicture"
        anchors.fill: parent
        source: shown.source
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 1920
        sourceSize.height: 1080
        asynchronous: true
        smooth: true
        scale: shown.pictureScale
        opacity: shown.fade
    }

    Text {
        objectName: "slogan"
        anchors.right: parent.right
        anchors.rightMargin: 400 * layer.dx
        y: 270 * layer.dy
        text: shown.slogan
        textFormat: Text.PlainText
        color: "white"
        font.family: "HarmonyOS Sans Bold"
        font.bold: true
        font.pixelSize: Math.max(1, 36 * layer.dx)
        opacity: shown.fade
        style: Text.Raised
        styleColor: "#40000000"
    }

    Text {
        objectName: "sloganSource"
        anchors.right: parent.right
        anchors.rightMargin: 300 * layer.dx
        y: 350 * layer.dy
        text: shown.sourceLine
        textFormat: Text.PlainText
        color: "white"
        font.family: "HarmonyOS Sans Bold"
        font.bold: true
        font.pixelSize: Math.max(1, 36 * layer.dx)
        opacity: shown.fade
        style: Text.Raised
        styleColor: "#40000000"
    }
}
