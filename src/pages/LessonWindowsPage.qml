import QtQuick
import Kalvo
import Kalvo.Core

// The earlier lesson page that gives the video on screen a fresh player and keeps no other.
EarlierLessonFrame {
    id: page
    required property real lessonId
    property int routeId

    pageState: lessonState

    LessonWindowsPageState {
        id: lessonState
        lessonId: page.lessonId
        routeId: page.routeId
    }

    itemPage: Component {
        WindowsItemPage {
            width: ListView.view.width
            height: ListView.view.height
            pageState: lessonState
            inView: x < ListView.view.contentX + ListView.view.width - 1 && x + width > ListView.view.contentX + 1
        }
    }
    Component.onCompleted: lessonState.start()
}
