# Views the lesson player's exercises draw questions with, and the quiz with its summary.
target_sources(kalvo_core PRIVATE
  components/video_components/option_layout.h components/video_components/option_layout.cpp
  components/video_components/quiz_look.h
  components/video_components/question_page_state.h components/video_components/question_page_state.cpp
  components/video_components/answer_result_state.h components/video_components/answer_result_state.cpp
  components/video_components/question_indicator.h components/video_components/question_indicator.cpp
  components/video_components/quiz_summary.h components/video_components/quiz_summary.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  components/video_components/SolutionHtmlWidget.qml
  components/video_components/OptionLayoutWidget.qml
  components/video_components/QuestionPage.qml
  components/video_components/QuizPages.qml
  components/video_components/QuestionIndicator.qml
  components/video_components/AnswerCompletedWidget.qml
  components/video_components/AnswerEveryWidget.qml
  components/video_components/AnswerResultWidget.qml
  components/video_components/AnswerResultWidgetFirst.qml
)
# The earlier lesson pages' panels: catalogue, tabs, answer and question panels, countdown, chat.
target_sources(kalvo_core PRIVATE
  components/video_components/countdown_widget_state.h components/video_components/countdown_widget_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  components/video_components/VideoCatalogWidget.qml
  components/video_components/VideoTabWidget.qml
  components/video_components/AnswerTabButton.qml
  components/video_components/AnswerRegardWidget.qml
  components/video_components/QuestionRegardWidget.qml
  components/video_components/CountdownWidget.qml
  components/video_components/GradientButton.qml
  components/video_components/AiTeacherWidget.qml
)
