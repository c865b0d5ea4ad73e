import QtQuick
import Kalvo.Core

// Stands in for a page that is not built yet: its title, what it was opened with, and a way back.
Rectangle {
    id: page
    property string title
    property string details
    color: "#10213a"

    Column {
        anchors.centerIn: parent
        spacing: 24
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            color: "white"
            font.pixelSize: 40
            textFormat: Text.PlainText
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.details
            color: "#b0c4de"
            font.pixelSize: 22
            textFormat: Text.PlainText
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: Navigator.depth > 1
            width: 200
            height: 60
            radius: 30
            color: "#1EF9FF"
            Text {
                anchors.centerIn: parent
                text: "返回"
                font.pixelSize: 24
                color: "#10213a"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: Navigator.popTop()
            }
        }
    }
}
