import QtQuick
import Qt5Compat.GraphicalEffects
import Kalvo
import Kalvo.Core

// The modal custom dialog over the page below: a dark layer, and the body springing open
// with its picture, message, optional countdown line, close control and buttons. All it
// does goes through its state; the back action is refused while it is shown.
Item {
    id: view
    required property CustomDialogState dialog

    function handleBack() { return true }

    FrameAnimation {
        running: view.dialog.animating
        onTriggered: view.dialog.tick()
    }

    Rectangle {
        objectName: "barrier"
        anchors.fill: parent
        color: "black"
        opacity: view.dialog.barrierOpacity
    }
    // Beside the body: cancels the two-button form, does nothing in the one-button form;
    // never lets a tap or the wheel reach the page below. The back button goes on to the
    // route host, which asks handleBack().
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        hoverEnabled: true
        onClicked: mouse => { if (mouse.button === Qt.LeftButton) view.dialog.barrierTapped() }
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: body
        objectName: "body"
        width: ScreenUtil.r(760)
        height: ScreenUtil.r(560)
        anchors.centerIn: parent
        scale: view.dialog.bodyScale

        // Taps on the body are not taps beside it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        }

        Image {
            anchors.fill: parent
            source: "qrc:/assets/images/dialog-bg.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }

        // The picture, or the same space left empty.
        Item {
            id: pictureSlot
            objectName: "pictureSlot"
            anchors.horizontalCenter: parent.horizontalCenter
            y: ScreenUtil.r(40)
            width: ScreenUtil.r(220)
            height: ScreenUtil.r(170)
            Image {
                objectName: "picture"
                anchors.fill: parent
                visible: view.dialog.imageUrl !== ""
                source: view.dialog.imageUrl
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
        }

        Flickable {
            id: messageList
            objectName: "messageList"
            anchors.top: pictureSlot.bottom
            anchors.topMargin: ScreenUtil.r(16)
            anchors.bottom: buttons.top
            anchors.bottomMargin: ScreenUtil.r(24)
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: ScreenUtil.r(64)
            anchors.rightMargin: ScreenUtil.r(64)
            clip: true
            contentWidth: width
            contentHeight: Math.max(messageColumn.height, height)
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: messageColumn
                width: messageList.width
                // Centred while it fits; from the top once it scrolls.
                y: Math.max(0, (messageList.height - height) / 2)
                spacing: ScreenUtil.r(12)

                Text {
                    objectName: "message"
                    width: parent.width
                    text: view.dialog.content
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(30)
                    lineHeight: 1.2
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Row {
                    objectName: "countdownLine"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: view.dialog.timeCutdown
                    Text {
                        id: seconds
                        objectName: "countdownSeconds"
                        text: view.dialog.remaining + " "
                        textFormat: Text.PlainText
                        color: "#FF4D4F"
                        font.family: "HarmonyOS Sans Bold"
                        font.bold: true
                        font.pixelSize: ScreenUtil.sp(26)
                    }
                    Text {
                        anchors.baseline: seconds.baseline
                        text: "秒后将自动退出登录 "
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: "HarmonyOS Sans"
                        font.pixelSize: ScreenUtil.sp(26)
                    }
                }
            }
        }

        // Shows that a long message scrolls, and how far.
        Rectangle {
            objectName: "scrollIndicator"
            visible: messageList.contentHeight > messageList.height + 1
            x: messageList.x + messageList.width + ScreenUtil.r(20)
            y: messageList.y + messageList.visibleArea.yPosition * messageList.height
            width: ScreenUtil.r(4)
            height: messageList.visibleArea.heightRatio * messageList.height
            radius: width / 2
            color: "#1EF9FF"
            opacity: 0.6
        }

        Row {
            id: buttons
            objectName: "buttons"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: ScreenUtil.r(48)
            spacing: ScreenUtil.r(40)
            DialogButton {
                objectName: "cancelButton"
                visible: !view.dialog.isOnlyConfirm
                picture: "qrc:/assets/images/cancel_button.png"
                label: view.dialog.cancelText
                onClicked: view.dialog._handleCancel()
            }
            DialogButton {
                objectName: "confirmButton"
                picture: "qrc:/assets/images/confirm_button.png"
                label: view.dialog.confirmText
                onClicked: view.dialog._handleConfirm()
            }
        }

        Item {
            objectName: "closeControl"
            visible: view.dialog.showClose
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: ScreenUtil.r(20)
            anchors.rightMargin: ScreenUtil.r(20)
            width: ScreenUtil.r(48)
            height: ScreenUtil.r(48)
            Image {
                id: closePicture
                anchors.fill: parent
                source: "qrc:/assets/images/version/version_close.png"
                smooth: true
                mipmap: true
                visible: false
            }
            ColorOverlay {
                anchors.fill: parent
                source: closePicture
                color: "white"
                opacity: closeArea.pressed ? 0.7 : 1
            }
            MouseArea {
                id: closeArea
                // A little larger than the picture, for the finger.
                anchors.fill: parent
                anchors.margins: -ScreenUtil.r(12)
                onClicked: view.dialog.closeControlTapped()
            }
        }
    }
}
