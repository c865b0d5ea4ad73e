import QtQuick
import Kalvo

PlaceholderPage {
    required property int textbookId
    // One {"id", "status"} per lesson, in the course list's order.
    required property var lessonsStatus
    title: "强化练习"
    details: "textbookId " + textbookId + " · " + lessonsStatus.length + " lessons"
}
