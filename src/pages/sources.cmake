target_sources(kalvo_core PRIVATE
  pages/login_page_state.h pages/login_page_state.cpp
  pages/login_first_frost.h pages/login_first_frost.cpp
  pages/index_state.h pages/index_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  pages/PlaceholderPage.qml
  pages/EmptyPage.qml
  pages/LoginPage.qml
  pages/LoginSlideLayer.qml
  pages/LoginField.qml
  pages/IndexPage.qml
  pages/IndexPageContent.qml
  pages/IndexCourseCard.qml
  pages/IndexTile.qml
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
# The course list: its page state and card logic, and the lesson card's view.
target_sources(kalvo_core PRIVATE
  pages/list_page_state.h pages/list_page_state.cpp
  pages/lesson_list_model.h pages/lesson_list_model.cpp
  pages/list_chip_model.h pages/list_chip_model.cpp
  pages/list_filter_model.h pages/list_filter_model.cpp
  pages/lesson_card.h pages/lesson_card.cpp
)
target_sources(kalvo_core PRIVATE pages/print_outcome.h pages/print_outcome.cpp)
qt_target_qml_sources(kalvo_ui QML_FILES pages/LessonCard.qml)
# The sign-in card's frosted glass: qrc:/kalvo/shaders/pages/login_frosted.frag.qsb
qt_add_shaders(kalvo_ui "login_shaders" PREFIX "/kalvo/shaders" GLSL "300es,150,330" FILES
  pages/login_frosted.frag
  pages/login_frosted_inside.frag
  pages/login_frosted_blur.frag
  pages/login_field.frag
)
# The review book: its page state with the lessons, cards and answers, and its views.
target_sources(kalvo_core PRIVATE pages/review_book_page_state.h pages/review_book_page_state.cpp)
qt_target_qml_sources(kalvo_ui QML_FILES pages/ReviewAnswerCard.qml pages/ReviewQuestionCard.qml)
