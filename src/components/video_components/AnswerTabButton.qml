import QtQuick
import Kalvo
import Kalvo.Core

// One of the two answer-panel tabs, "答案" (index 0) and "原题" (index 1); its whole share of the
// row takes taps.
Item {
    id: button
    property int index
    property string title
    // Takes the taps.
    property EarlierPageState pageState

    readonly property bool selected: LessonProvider.answerTab === index

    objectName: "answerTab_" + index
    implicitWidth: ScreenUtil.w(104)
    implicitHeight: ScreenUtil.h(49)

    Rectangle {
        anchors.centerIn: parent
        width: ScreenUtil.w(104)
        height: ScreenUtil.h(49)
        radius: ScreenUtil.r(32)
        color: button.selected ? "#1A21DAFF" : "transparent"
        Text {
            anchors.centerIn: parent
            text: button.title
            textFormat: Text.PlainText
            color: button.selected ? "#21DAFF" : Qt.rgba(1, 1, 1, 0.4)
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(22)
            font.weight: Font.Bold
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.pageState.answerTabTapped(button.index)
    }
}
