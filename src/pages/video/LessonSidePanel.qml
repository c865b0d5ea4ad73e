import QtQuick
import Kalvo
import Kalvo.Core

// The lesson page's side panel: the catalogue and AI teacher tabs over the selected tab's view.
Item {
    id: panel
    property LessonPageNewState pageState

    Row {
        id: tabs
        width: parent.width
        VideoTabNewWidget {
            width: tabs.width / 2
            index: 0
            title: "目录"
            pageState: panel.pageState
            onTap: panel.pageState.tabTapped(0)
        }
        VideoTabNewWidget {
            width: tabs.width / 2
            index: 1
            title: ""
            pageState: panel.pageState
            onTap: panel.pageState.tabTapped(1)
        }
    }

    Item {
        anchors.top: tabs.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        VideoCatalogNewWidget {
            objectName: "catalogue"
            anchors.fill: parent
            visible: LessonNewProvider.tabIndex === 0
            pageState: panel.pageState
            onItemTap: panel.pageState.catalogChoice()
        }
        Loader {
            objectName: "aiTab"
            anchors.fill: parent
            active: LessonNewProvider.tabIndex === 1 && LessonNewProvider.aiEnable
            sourceComponent: LessonAiSlot {
                pageState: panel.pageState
            }
        }
    }
}
