import QtQuick
import Kalvo
import Kalvo.Core

// The home page's content: the top bar with the date line and the sign-out button, then the
// statistics panel and the subject tiles, or a spinner while loading, or the failure text.
Item {
    id: content
    required property IndexState indexState
    property alias contentState: contentState

    IndexPageContentState {
        id: contentState
        indexState: content.indexState
    }

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/index/index_bg.png"
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 1920
        sourceSize.height: 1080
    }

    // Top bar, shown in every state.
    Item {
        id: topBar
        x: ScreenUtil.w(80)
        y: ScreenUtil.h(70)
        width: parent.width - ScreenUtil.w(160)
        height: ScreenUtil.r(65)

        Text {
            objectName: "dateLine"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: contentState.dateText
            textFormat: Text.PlainText
            color: "white"
            font.family: "HarmonyOS Sans Bold"
            font.bold: true
            font.pixelSize: ScreenUtil.sp(30)
        }

        Image {
            objectName: "logoutButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.r(65)
            height: width
            source: "qrc:/assets/images/index/logout.png"
            sourceSize.width: 130
            sourceSize.height: 130
            opacity: logoutArea.pressed ? 0.7 : 1
            MouseArea {
                id: logoutArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: contentState.showLogoutDialog()
            }
        }
    }

    StepSpinner {
        objectName: "spinner"
        anchors.centerIn: parent
        width: ScreenUtil.r(96)
        height: width
        running: content.indexState.loading
        visible: content.indexState.loading
    }

    Text {
        objectName: "failureText"
        anchors.centerIn: parent
        visible: !content.indexState.loading && !content.indexState.hasData
        text: "数据加载失败，请检查网络"
        color: "white"
        font.family: "HarmonyOS Sans"
        font.pixelSize: ScreenUtil.sp(32)
    }

    Row {
        objectName: "body"
        x: ScreenUtil.w(80)
        y: ScreenUtil.h(200)
        spacing: ScreenUtil.w(40)
        visible: !content.indexState.loading && content.indexState.hasData

        // Statistics panel.
        Item {
            id: panel
            objectName: "statPanel"
            width: ScreenUtil.w(410)
            height: ScreenUtil.h(770)

            Image {
                anchors.fill: parent
                source: "qrc:/assets/images/index/index-stat-bg.png"
                sourceSize.width: 820
                sourceSize.height: 1540
            }

            Image {
                id: avatar
                objectName: "avatar"
                x: ScreenUtil.w(30)
                y: ScreenUtil.h(32)
                width: ScreenUtil.r(90)
                height: width
                source: content.indexState.avatar
                sourceSize.width: 180
                sourceSize.height: 180
            }
            Column {
                anchors.left: avatar.right
                anchors.leftMargin: ScreenUtil.w(20)
                anchors.right: parent.right
                anchors.rightMargin: ScreenUtil.w(24)
                anchors.verticalCenter: avatar.verticalCenter
                spacing: ScreenUtil.h(8)
                Text {
                    objectName: "studentName"
                    width: parent.width
                    text: content.indexState.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.family: "HarmonyOS Sans Bold"
                    font.bold: true
                    font.pixelSize: ScreenUtil.sp(30)
                }
                Text {
                    objectName: "gradeArea"
                    width: parent.width
                    text: content.indexState.gradeArea
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#CCFFFFFF"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(20)
                }
            }

            Text {
                id: statDay
                objectName: "statDay"
                x: ScreenUtil.w(30)
                y: ScreenUtil.h(150)
                width: parent.width - ScreenUtil.w(60)
                text: content.indexState.statDay
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#E6FFFFFF"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(20)
            }
            Rectangle {
                x: ScreenUtil.w(30)
                y: ScreenUtil.h(190)
                width: parent.width - ScreenUtil.w(60)
                height: 1
                color: "#1AFFFFFF"
            }

            // No statistics today.
            Column {
                objectName: "emptyStat"
                visible: courseList.count === 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: ScreenUtil.h(300)
                spacing: ScreenUtil.h(20)
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: ScreenUtil.r(200)
                    height: ScreenUtil.r(160)
                    source: "qrc:/assets/images/index/index-stat-empty.png"
                    sourceSize.width: 400
                    sourceSize.height: 320
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "今日暂无学情"
                    color: "#B3FFFFFF"
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(22)
                }
            }

            ListView {
                id: courseList
                objectName: "courseList"
                x: ScreenUtil.w(30)
                y: ScreenUtil.h(214)
                width: parent.width - ScreenUtil.w(60)
                height: parent.height - y - ScreenUtil.h(24)
                clip: true
                model: content.indexState.courses
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragAndOvershootBounds
                delegate: IndexCourseCard {
                    width: courseList.width
                    contentState: content.contentState
                }
            }
        }

        // Subject tiles, three rows of three.
        Grid {
            objectName: "tiles"
            columns: 3
            columnSpacing: ScreenUtil.w(40)
            rowSpacing: ScreenUtil.h(40)
            Repeater {
                model: contentState.tiles
                IndexTile {
                    required property var modelData
                    width: ScreenUtil.w(410)
                    height: ScreenUtil.h(230)
                    caption: modelData.caption
                    captionColor: modelData.captionColor
                    background: modelData.background
                    icon: modelData.icon
                    onTapped: contentState._nextPage(modelData.sectionId, modelData.subjectId, modelData.caption,
                                                     modelData.isShowInfo)
                }
            }
        }
    }
}
