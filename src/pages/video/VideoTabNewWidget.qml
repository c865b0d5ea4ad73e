import QtQuick
import Kalvo
import Kalvo.Core

// One tab of the lesson's side panel: the catalogue (index 0, with its title) or the AI teacher
// (index 1, with its picture). A tap on the tab that is not selected calls `tap`; leaving the AI
// tab also empties the conversation, once the switch has been made.
Item {
    id: tab
    property int index
    property string title
    signal tap()
    // Empties the conversation.
    property LessonPageNewState pageState

    readonly property bool selected: LessonNewProvider.tabIndex === index

    objectName: "videoTab_" + index
    implicitHeight: ScreenUtil.h(90)

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: ScreenUtil.h(24)
        spacing: ScreenUtil.h(12)
        VideoTabTitleContent {
            anchors.horizontalCenter: parent.horizontalCenter
            index: tab.index
            title: tab.title
            selected: tab.selected
        }
        VideoTabIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            selected: tab.selected
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (tab.selected)
                return
            const leavingAi = LessonNewProvider.tabIndex !== 0
            tab.tap()
            if (leavingAi)
                tab.pageState.cleanAiData()
        }
    }
}
