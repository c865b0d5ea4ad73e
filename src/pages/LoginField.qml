import QtQuick
import QtQuick.Controls.Basic

// A field of the sign-in card: a prefix picture, white text and cursor (the cursor takes
// the text's colour), and a rounded outline that brightens while the field has the focus.
TextField {
    id: field
    property url prefixSource
    property real dx: 1
    property real dy: 1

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

    background: Rectangle {
        radius: height / 2
        color: field.activeFocus ? "#33FFFFFF" : "#1FFFFFFF"
        border.width: Math.max(1, 2 * field.dx)
        border.color: field.activeFocus ? "#F2FFFFFF" : "#59FFFFFF"
        Behavior on border.color { ColorAnimation { duration: 150 } }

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
        }
    }
}
