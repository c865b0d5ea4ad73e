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
# The lesson page: its state over a narrow player, the video surface and the whole-lesson slider.
target_sources(kalvo_core PRIVATE
  pages/video/lesson_player.h pages/video/lesson_player.cpp
  pages/video/lesson_page_new_state.h pages/video/lesson_page_new_state.cpp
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
)
