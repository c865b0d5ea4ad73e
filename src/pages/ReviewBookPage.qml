import QtQuick

PlaceholderPage {
    required property int textbookId
    required property string subject
    // None when the pusher gives no lesson.
    required property var lessonId
    title: "错题本 · " + subject
    details: "textbookId " + textbookId + (lessonId === null ? "" : " · lessonId " + lessonId)
}
