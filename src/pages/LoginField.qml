import QtQuick
import QtQuick.Controls.Basic

// A field of the sign-in card: a prefix picture, white text and cursor (the cursor takes
// the text's colour), and a rounded outline that brightens while the field has the focus.
TextField {
    id: field
    property url prefixSource
    property real dx: 1
    property real dy: 1
    // The prefix picture is in, or could not be read (it is decoded off the UI thread).
    property int prefixStatus: Image.Null
    readonly property bool prefixSettled: prefixStatus === Image.Ready || prefixStatus === Image.Error
                                          || prefixStatus === Image.Null

    color: "white"
    selectionColor: "#661EF9FF"
    selectedTextColor: "white"
    placeholderTextColor: "#B3FFFFFF"
    font.family: "HarmonyOS Sans"
    font.pixelSize: Math.max(1, 22 * dx)
    leftPadding: 64 * dx
    rightPadding: 20 * dx
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    // A pill with a border, drawn by one shader (see login_field.frag).
    background: ShaderEffect {
        objectName: "fieldOutline"
        property size boxSize: Qt.size(width, height)
        property real radius: height / 2
        property real borderWidth: Math.max(1, 2 * field.dx)
        property color fillColor: field.activeFocus ? "#33FFFFFF" : "#1FFFFFFF"
        property color borderColor: field.activeFocus ? "#F2FFFFFF" : "#59FFFFFF"
        Behavior on borderColor { ColorAnimation { duration: 150 } }
        fragmentShader: "qrc:/kalvo/shaders/pages/login_field.frag.qsb"

        Image {
            anchors.left: parent.left
            anchors.leftMargin: 24 * field.dx
            anchors.verticalCenter: parent.verticalCenter
            width: 26 * field.dx
            height: width
            source: field.prefixSource
            sourceSize.width: 52
            sourceSize.height: 52
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            onStatusChanged: field.prefixStatus = status
        }
    }
}
