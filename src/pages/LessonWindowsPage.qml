import QtQuick
import Kalvo
import Kalvo.Core

// The earlier lesson page that gives the video on screen a fresh player and keeps no other.
EarlierLessonFrame {
    id: page
    required property int lessonId
    property int routeId

    pageState: lessonState

    LessonWindowsPageState {
        id: lessonState
        lessonId: page.lessonId
        routeId: page.routeId
    }

    Component {
        id: itemPages
        EarlierPageView {
            id: view
            pageState: lessonState
            delegate: WindowsItemPage {
                width: view.width
                height: view.height
                pageState: lessonState
                inView: x < view.contentX + view.width - 1 && x + width > view.contentX + 1
            }
        }
    }

    // The frame's page view with this page's own item pages, set before it is first made.
    function useItemPages(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child instanceof Loader && item.objectName === "contentArea") {
                child.sourceComponent = itemPages
                return true
            }
            if (useItemPages(child))
                return true
        }
        return false
    }
    Component.onCompleted: {
        useItemPages(page)
        lessonState.start()
    }
}
