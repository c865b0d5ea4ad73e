import QtQuick
import Kalvo
import Kalvo.Core

// The catalogue of the lesson: its chapters, each opening to its items, with the item being
// studied marked. A tap on a chapter opens it and closes the others (or closes it when it was
// open); a tap on another item makes it current.
ListView {
    id: catalog
    // After a tap has made another item current.
    signal itemTap()
    // Takes the taps.
    property LessonPageNewState pageState

    readonly property color accent: "#1EF9FF"
    readonly property real padding: ScreenUtil.w(20)

    clip: true
    leftMargin: padding
    rightMargin: padding
    topMargin: padding
    bottomMargin: padding + ScreenUtil.h(100)
    model: LessonNewProvider.catalog

    component ChapterRow: Item {
        id: chapterRow
        required property var row
        height: Math.max(arrow.height, chapterName.height) + ScreenUtil.h(44)

        Image {
            id: arrow
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenUtil.sp(28)
            height: width
            source: "qrc:/assets/images/lesson/catalog_arrow.png"
            opacity: 0.7
            rotation: chapterRow.row.selected ? 90 : 0
        }
        Text {
            id: chapterName
            anchors.left: arrow.right
            anchors.leftMargin: ScreenUtil.w(8)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: chapterRow.row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(24)
            font.weight: Font.Medium
        }
        MouseArea {
            anchors.fill: parent
            onClicked: catalog.pageState.changeCatalogExpand(chapterRow.row.chapterIndex)
        }
    }

    component ItemRow: Item {
        id: itemRow
        required property var row
        readonly property real across: ScreenUtil.w(16)
        height: itemName.height + ScreenUtil.h(36)

        Rectangle {
            objectName: "itemBackground"
            anchors.fill: parent
            anchors.leftMargin: ScreenUtil.w(20)
            radius: 6
            color: itemRow.row.selected ? "#1A1EF9FF" : "transparent"

            Item {
                id: mark
                x: itemRow.across
                // Level with the middle of the name's first line.
                y: ScreenUtil.h(18) + (itemName.contentHeight / Math.max(itemName.lineCount, 1) - height) / 2
                width: ScreenUtil.w(16)
                height: width

                PlayingMark {
                    anchors.fill: parent
                    visible: itemRow.row.selected
                    color: catalog.accent
                    playing: LessonNewProvider.isPlaying
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: !itemRow.row.selected
                    width: ScreenUtil.w(5)
                    height: width
                    radius: width / 2
                    color: "white"
                }
            }
            Text {
                id: itemName
                anchors.left: mark.right
                anchors.leftMargin: ScreenUtil.w(8)
                anchors.right: parent.right
                anchors.rightMargin: itemRow.across
                y: ScreenUtil.h(18)
                text: itemRow.row.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: itemRow.row.selected ? catalog.accent : Qt.rgba(1, 1, 1, 0.6)
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(20)
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (itemRow.row.selected)
                    return
                catalog.pageState.changeCatalogSubItem(itemRow.row.itemIndex)
                catalog.itemTap()
            }
        }
    }

    delegate: Item {
        id: entry
        required property int kind
        required property int chapterIndex
        required property int itemIndex
        required property string name
        required property bool selected
        required property bool shown
        readonly property bool isChapter: kind === LessonCatalogModel.ChapterRow

        objectName: isChapter ? "catalogChapter_" + chapterIndex : "catalogItem_" + itemIndex
        width: ListView.view.width - catalog.leftMargin - catalog.rightMargin
        height: shown ? rowLoader.height : 0
        visible: shown

        Loader {
            id: rowLoader
            width: parent.width
            active: entry.shown
            sourceComponent: entry.isChapter ? chapterComponent : itemComponent
        }
        Component {
            id: chapterComponent
            ChapterRow { row: entry }
        }
        Component {
            id: itemComponent
            ItemRow { row: entry }
        }
    }
}
