import QtQuick
import Kalvo
import Kalvo.Core

// The earlier lesson page without content or player: the frame over the lesson's first item.
EarlierLessonFrame {
    id: page
    required property real lessonId
    property int routeId

    pageState: lessonState

    LessonPageState {
        id: lessonState
        lessonId: page.lessonId
        routeId: page.routeId
    }
    Component.onCompleted: lessonState.start()
}
