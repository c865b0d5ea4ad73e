import QtQuick

PlaceholderPage {
    required property int sectionId
    required property int subjectId
    required property bool isShowInfo
    required property string subject
    title: subject
    details: "sectionId " + sectionId + " · subjectId " + subjectId
}
