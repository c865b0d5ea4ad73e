import QtQuick
import Kalvo
import Kalvo.Core

// The earlier lesson page that keeps paused players ready for the videos around the one shown.
EarlierLessonFrame {
    id: page
    required property real lessonId
    property int routeId

    pageState: lessonState

    LessonListPageNewState {
        id: lessonState
        lessonId: page.lessonId
        routeId: page.routeId
    }

    itemPage: Component {
        PoolItemPage {
            width: ListView.view.width
            height: ListView.view.height
            pageState: lessonState
            inView: x < ListView.view.contentX + ListView.view.width - 1 && x + width > ListView.view.contentX + 1
        }
    }
    Component.onCompleted: lessonState.start()
}
