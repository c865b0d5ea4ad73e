import QtQuick
import Kalvo

// The panel a page shows over its own area when its data could not be loaded. It takes every
// tap on that area; "重试" emits retry(), the close control close(). Whether it goes away is
// the page's business.
Item {
    id: panel
    signal retry()
    signal close()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.1)
    }
    MouseArea {
        objectName: "tint"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: box
        objectName: "box"
        anchors.centerIn: parent
        width: ScreenUtil.r(760)
        height: ScreenUtil.r(560)

        Image {
            anchors.fill: parent
            source: "qrc:/assets/images/dialog-bg.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: ScreenUtil.r(56)
            spacing: ScreenUtil.r(20)
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: ScreenUtil.r(220)
                height: ScreenUtil.r(170)
                source: "qrc:/assets/images/no_net.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "网络连接错误"
                color: "white"
                font.family: "HarmonyOS Sans Bold"
                font.pixelSize: ScreenUtil.sp(34)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "请检查网络连接后重试"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(24)
            }
        }

        DialogButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: ScreenUtil.r(48)
            picture: "qrc:/assets/images/confirm_button.png"
            label: "重试"
            onClicked: panel.retry()
        }

        Image {
            objectName: "closeControl"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: ScreenUtil.r(20)
            anchors.rightMargin: ScreenUtil.r(20)
            width: ScreenUtil.r(48)
            height: ScreenUtil.r(48)
            source: "qrc:/assets/images/dialog_close.png"
            smooth: true
            mipmap: true
            opacity: closeArea.pressed ? 0.7 : 1
            MouseArea {
                id: closeArea
                anchors.fill: parent
                anchors.margins: -ScreenUtil.r(12)
                onClicked: panel.close()
            }
        }
    }
}
