import QtQuick

PlaceholderPage {
    required property int lessonId
    title: "LessonWindowsPage"
    details: "lessonId " + lessonId
}
