import QtQuick
import Kalvo.Core

// Drawn by the common-views work; until then a plain panel with the dialog's buttons.
Item {
    id: view
    required property CustomDialogState dialog
    function handleBack() { return true }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.7
        MouseArea {
            anchors.fill: parent
            onClicked: if (!view.dialog.isOnlyConfirm) view.dialog._handleCancel()
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 640
        height: 360
        radius: 24
        color: "#14284b"
        Column {
            anchors.centerIn: parent
            spacing: 24
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: view.dialog.content
                color: "white"
                font.pixelSize: 24
                textFormat: Text.PlainText
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.dialog.timeCutdown
                text: view.dialog.remaining + " 秒后将自动退出登录 "
                color: "white"
                font.pixelSize: 20
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                Rectangle {
                    visible: !view.dialog.isOnlyConfirm
                    width: 180
                    height: 56
                    radius: 28
                    color: "#1EF9FF"
                    Text {
                        anchors.centerIn: parent
                        text: view.dialog.cancelText
                        font.pixelSize: 22
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: view.dialog._handleCancel()
                    }
                }
                Rectangle {
                    width: 180
                    height: 56
                    radius: 28
                    color: "#1EF9FF"
                    Text {
                        anchors.centerIn: parent
                        text: view.dialog.confirmText
                        font.pixelSize: 22
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: view.dialog._handleConfirm()
                    }
                }
            }
        }
    }
}
