# The lesson page and its views.
target_sources(kalvo_core PRIVATE
  pages/video/video_time_text.h pages/video/video_time_text.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  pages/video/VideoCatalogNewWidget.qml
  pages/video/VideoTabNewWidget.qml
  pages/video/VideoTabTitleContent.qml
  pages/video/VideoTabIndicator.qml
  pages/video/PlayingMark.qml
  pages/video/CustomThumbShape.qml
)
# The generated QML type registrations include headers by file name alone.
target_include_directories(kalvo_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pages/video)
target_include_directories(kalvo_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pages/video)
# The AI teacher panel of the side panel.
target_sources(kalvo_ui PRIVATE
  pages/video/ai_teacher_new_widget_state.h pages/video/ai_teacher_new_widget_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  pages/video/AiTeacherNewWidget.qml
  pages/video/AnsweringMark.qml
)
# The exercise item: its countdown, its answer review and the dialog of its explanation videos.
target_sources(kalvo_core PRIVATE
  pages/video/countdown_new_widget_state.h pages/video/countdown_new_widget_state.cpp
  pages/video/exercise_question_model.h pages/video/exercise_question_model.cpp
  pages/video/exercise_video_state.h pages/video/exercise_video_state.cpp
)
target_sources(kalvo_ui PRIVATE
  pages/video/answer_regard_new_widget_state.h pages/video/answer_regard_new_widget_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  pages/video/CountdownNewWidget.qml
  pages/video/AnswerRegardNewWidget.qml
  pages/video/ExerciseVideo.qml
  pages/video/ExerciseTag.qml
  pages/video/ExerciseVideoSlider.qml
)
# The lesson page: its state over a narrow player, the video surface and the whole-lesson slider.
target_sources(kalvo_core PRIVATE
  pages/video/lesson_player.h pages/video/lesson_player.cpp
  pages/video/lesson_page_new_state.h pages/video/lesson_page_new_state.cpp
  pages/video/lesson_page_new_view.cpp pages/video/lesson_page_new_moves.cpp
  pages/video/lesson_page_new_controls.cpp pages/video/lesson_page_new_items.h
  pages/video/new_video_item_state.h pages/video/new_video_item_state.cpp
  pages/video/video_progress_slider_state.h pages/video/video_progress_slider_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  pages/video/NewVideoItem.qml
  pages/video/VideoProgressSlider.qml
  pages/video/LessonControlRow.qml
  pages/video/LessonSidePanel.qml
  pages/video/LessonExerciseSlot.qml
  pages/video/LessonAiSlot.qml
  pages/video/BackdropCorner.qml
)
