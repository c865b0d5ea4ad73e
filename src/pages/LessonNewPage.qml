import QtQuick

PlaceholderPage {
    required property int lessonId
    title: "LessonNewPage"
    details: "lessonId " + lessonId
}
