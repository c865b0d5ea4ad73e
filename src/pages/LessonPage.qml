import QtQuick

PlaceholderPage {
    required property int lessonId
    title: "LessonPage"
    details: "lessonId " + lessonId
}
