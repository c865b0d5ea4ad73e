import QtQuick
import Kalvo
import Kalvo.Core

// The AI teacher's tab, shown while the AI may be used.
Item {
    id: slot
    property LessonPageNewState pageState

    AiTeacherNewWidget {
        anchors.fill: parent
        onContinuePlay: slot.pageState.aiContinue()
    }
}
