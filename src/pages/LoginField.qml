import QtQuick
import QtQuick.Controls.Basic

// A field of the sign-in card: a prefix picture, white text and cursor, and a rounded
// outline that brightens while the field has the focus.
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

    cursorDelegate: Rectangle {
        width: Math.max(1, 2 * field.dx)
        color: "white"
        visible: field.cursorVisible
        SequentialAnimation on opacity {
            running: field.cursorVisible
            loops: Animation.Infinite
            NumberAnimation { to: 0; duration: 500 }
            NumberAnimation { to: 1; duration: 500 }
        }
    }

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
            sourceSize: Qt.size(52, 52)
            fillMode: Image.PreserveAspectFit
        }
    }
}
