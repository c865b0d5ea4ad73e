import QtQuick
import Kalvo

PlaceholderPage {
    required property int lessonId
    title: "课程"
    details: "lessonId " + lessonId
}
