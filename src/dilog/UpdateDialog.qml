import QtQuick
import Kalvo
import Kalvo.Core

// The update dialog: the offered version over the blurred page below. Modal: neither the
// back action nor a tap beside the panel closes it.
Item {
    id: view
    required property UpdateDialogState dialog
    function handleBack() { return true }

    // The page under the dialog, blurred and darkened. The blur covers the page whole, so the
    // window need not draw the page itself.
    BackdropBlur {
        anchors.fill: parent
        source: view.dialog.pageBelow as Item
        hideSource: true
        dim: 0.35
        visible: source !== null
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.35
        visible: view.dialog.pageBelow === null
    }
    MouseArea {
        anchors.fill: parent
        onClicked: view.dialog.tapOutside()
    }

    Item {
        id: panel
        objectName: "updatePanel"
        anchors.centerIn: parent
        width: ScreenUtil.w(720)
        height: ScreenUtil.h(520)

        // Frosted glass: the blurred page shows through a pale, translucent pane.
        Rectangle {
            anchors.fill: parent
            radius: ScreenUtil.r(36)
            border.width: Math.max(1, ScreenUtil.r(1.5))
            border.color: Qt.rgba(1, 1, 1, 0.35)
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.26) }
                GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0.12) }
            }
        }
        MouseArea {
            anchors.fill: parent // taps on the panel stay on it
        }

        Image {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: ScreenUtil.h(8)
            anchors.rightMargin: ScreenUtil.w(20)
            width: ScreenUtil.w(280)
            height: ScreenUtil.h(224)
            fillMode: Image.PreserveAspectFit
            source: "qrc:/assets/images/version/version_bg.png"
        }

        Text {
            id: title
            x: ScreenUtil.w(56)
            y: ScreenUtil.h(64)
            text: "发现新版本"
            color: "white"
            font.family: "HarmonyOS Sans Bold"
            font.bold: true
            font.pixelSize: ScreenUtil.sp(46)
            textFormat: Text.PlainText
        }

        Rectangle {
            id: chip
            objectName: "versionChip"
            anchors.left: title.left
            anchors.top: title.bottom
            anchors.topMargin: ScreenUtil.h(16)
            width: chipText.implicitWidth + ScreenUtil.w(32)
            height: ScreenUtil.h(40)
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#FF6F83" }
                GradientStop { position: 1.0; color: "#FF3854" }
            }
            Text {
                id: chipText
                anchors.centerIn: parent
                text: view.dialog.version
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(22)
                textFormat: Text.PlainText
            }
        }

        Text {
            objectName: "remindWord"
            anchors.left: title.left
            y: Math.max(chip.y + chip.height + ScreenUtil.h(28), ScreenUtil.h(236))
            width: parent.width - 2 * title.x
            height: button.y - y - ScreenUtil.h(20)
            text: view.dialog.remindWord
            color: Qt.rgba(1, 1, 1, 0.88)
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(24)
            lineHeight: 1.15
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }

        Rectangle {
            id: button
            objectName: "updateButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: ScreenUtil.h(44)
            width: ScreenUtil.w(400)
            height: ScreenUtil.h(84)
            radius: height / 2
            color: "#9A9CA3"
            gradient: view.dialog.ready ? readyGradient : null
            Gradient {
                id: readyGradient
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#FF6F83" }
                GradientStop { position: 1.0; color: "#FF3854" }
            }
            Text {
                anchors.centerIn: parent
                text: "立即更新"
                color: "white"
                font.family: "HarmonyOS Sans Bold"
                font.bold: true
                font.pixelSize: ScreenUtil.sp(30)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: view.dialog.tapButton()
            }
        }
    }

    Image {
        objectName: "closeControl"
        anchors.left: panel.right
        anchors.bottom: panel.top
        anchors.leftMargin: -ScreenUtil.w(28)
        anchors.bottomMargin: ScreenUtil.h(12)
        width: ScreenUtil.r(56)
        height: width
        visible: view.dialog.closeVisible
        source: "qrc:/assets/images/version/version_close.png"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -ScreenUtil.r(12)
            onClicked: view.dialog.tapClose()
        }
    }
}
