import QtQuick
import Qt5Compat.GraphicalEffects
import Kalvo

// The blue capsule button of the earlier pages: a light-to-deep blue gradient, a soft blue
// shadow, its label with an arrow; a press darkens it within its corners.
Item {
    id: button
    property string text
    signal clicked()

    implicitWidth: ScreenUtil.w(350)
    implicitHeight: ScreenUtil.w(80)

    RectangularGlow {
        anchors.fill: face
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        glowRadius: 8
        spread: 0.2
        cornerRadius: face.radius + glowRadius
        color: "#4D0080FF"
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: ScreenUtil.w(40)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#00DCFF" }
            GradientStop { position: 1; color: "#0080FF" }
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "black"
            opacity: press.pressed ? 0.15 : 0
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenUtil.w(24)
                height: ScreenUtil.w(24)
                source: "qrc:/assets/images/lesson/lesson_answer_arrow.png"
            }
        }
    }
    MouseArea {
        id: press
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
