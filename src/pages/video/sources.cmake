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
