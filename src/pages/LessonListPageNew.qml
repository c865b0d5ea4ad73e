import QtQuick

PlaceholderPage {
    required property int lessonId
    title: "LessonListPageNew"
    details: "lessonId " + lessonId
}
