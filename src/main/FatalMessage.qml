import QtQuick

// What the application shows when it cannot start at all.
Window {
    id: window
    required property string message
    visible: true
    title: "禾嘉学堂"
    width: 720
    height: 320
    color: "#10213a"

    Column {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 32
        Text {
            width: parent.width
            text: window.message
            color: "white"
            font.pixelSize: 22
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 180
            height: 56
            radius: 28
            color: "#1EF9FF"
            Text {
                anchors.centerIn: parent
                text: "退出"
                font.pixelSize: 22
                color: "#10213a"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: window.close()
            }
        }
    }
}
