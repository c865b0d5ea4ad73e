qt_target_qml_sources(kalvo_ui QML_FILES
  pages/PlaceholderPage.qml
  pages/EmptyPage.qml
  pages/LoginPage.qml
  pages/IndexPage.qml
  pages/ListPage.qml
  pages/ReviewBookPage.qml
  pages/LessonPage.qml
  pages/LessonNewPage.qml
  pages/LessonWindowsPage.qml
  pages/LessonListPageNew.qml
  pages/BreakthroughPractice/BreakthroughPracticePage.qml
  pages/BreakthroughPractice/BreakthroughPracticeAnswerPage.qml
  pages/video/LessonPageNew.qml
)
