import QtQuick
import Kalvo
import Kalvo.Core

// One tab of the earlier pages' side panel: the catalogue (index 0) or the AI teacher (index 1).
// Only the title and the shown indicator take taps; the holder decides what a tap does.
Item {
    id: tab
    property int index
    property string title
    // Takes the taps.
    property EarlierPageState pageState

    readonly property bool selected: LessonProvider.selectedTab === index

    objectName: "earlierTab_" + index
    implicitHeight: ScreenUtil.h(70)

    VideoTabTitleContent {
        id: titleContent
        anchors.horizontalCenter: parent.horizontalCenter
        y: ScreenUtil.h(24)
        index: tab.index
        title: tab.title
        selected: tab.selected
        TapHandler { onTapped: tab.pageState.tabTapped(tab.index) }
    }
    VideoTabIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        selected: tab.selected
        TapHandler {
            enabled: tab.selected
            onTapped: tab.pageState.tabTapped(tab.index)
        }
    }
}
