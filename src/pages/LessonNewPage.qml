import QtQuick
import Kalvo
import Kalvo.Core

// The earlier lesson page that plays each video item on a player of its own.
EarlierLessonFrame {
    id: page
    required property real lessonId
    property int routeId

    pageState: lessonState

    LessonNewPageState {
        id: lessonState
        lessonId: page.lessonId
        routeId: page.routeId
    }
    Component.onCompleted: lessonState.start()
}
