import QtQuick
import Kalvo
import Kalvo.Core

// One course of today's statistics: the title row, then one row per item. A tap on a row
// opens what the item names.
Column {
    id: card
    required property var modelData
    required property int index
    property IndexPageContentState contentState

    bottomPadding: ScreenUtil.h(28)

    Item {
        width: card.width
        height: ScreenUtil.h(44)
        Image {
            id: courseIcon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.r(20)
            height: width
            source: card.modelData.icon
            sourceSize.width: 40
            sourceSize.height: 40
            // A course without a picture of its own gets the neutral one.
            onStatusChanged: if (status === Image.Error) source = "qrc:/assets/images/index/index-stat-course.png"
        }
        Text {
            anchors.left: courseIcon.right
            anchors.leftMargin: ScreenUtil.w(10)
            anchors.right: courseTime.left
            anchors.rightMargin: ScreenUtil.w(10)
            anchors.verticalCenter: parent.verticalCenter
            text: card.modelData.course
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.family: "HarmonyOS Sans Bold"
            font.bold: true
            font.pixelSize: ScreenUtil.sp(22)
        }
        Text {
            id: courseTime
            objectName: "courseTime"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            // At most half the row, so the course's name keeps the rest.
            width: Math.min(implicitWidth, card.width / 2)
            text: card.modelData.time
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#B3FFFFFF"
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(18)
        }
    }

    Repeater {
        model: card.modelData.items
        Item {
            id: row
            required property var modelData
            required property int index
            objectName: "item_" + index
            width: card.width
            height: modelData.twoLine ? ScreenUtil.h(76) : ScreenUtil.h(52)

            Rectangle {
                anchors.fill: parent
                color: rowArea.pressed ? "#14FFFFFF" : "transparent"
            }
            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: "#1AFFFFFF"
            }

            // First line: the name, the status when there is no second line, the arrow.
            Item {
                id: firstLine
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: ScreenUtil.h(52)
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: ScreenUtil.w(6)
                    anchors.right: row.modelData.twoLine ? arrow.left : oneLineStatus.left
                    anchors.rightMargin: ScreenUtil.w(10)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(20)
                }
                Text {
                    id: oneLineStatus
                    objectName: "status"
                    visible: !row.modelData.twoLine
                    anchors.right: arrow.left
                    anchors.rightMargin: ScreenUtil.w(8)
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, row.width * 0.4)
                    text: row.modelData.twoLine ? "" : row.modelData.status
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#7FE9FF"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(18)
                }
                Image {
                    id: arrow
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: ScreenUtil.r(16)
                    height: width
                    source: "qrc:/assets/images/index/index-stat-arrow.png"
                    sourceSize.width: 32
                    sourceSize.height: 32
                }
            }

            // Second line: the description, cut to one line, and the status at its end.
            Item {
                visible: row.modelData.twoLine
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: firstLine.bottom
                anchors.topMargin: -ScreenUtil.h(12)
                height: ScreenUtil.h(28)
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: ScreenUtil.w(6)
                    anchors.right: twoLineStatus.left
                    anchors.rightMargin: ScreenUtil.w(10)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.desc
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "#99FFFFFF"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(17)
                }
                Text {
                    id: twoLineStatus
                    objectName: "twoLineStatus"
                    anchors.right: parent.right
                    anchors.rightMargin: ScreenUtil.w(4)
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, row.width * 0.4)
                    text: row.modelData.twoLine ? row.modelData.status : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#7FE9FF"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(17)
                }
            }

            MouseArea {
                id: rowArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (card.contentState) card.contentState.openItem(card.index, row.index)
            }
        }
    }
}
