# The Windows lesson page's video surface and explanation player.
target_sources(kalvo_core PRIVATE
  components/video_windows_components/answer_video_explanation_windows_state.h
  components/video_windows_components/answer_video_explanation_windows_state.cpp
)
# The generated QML type registrations include headers by file name alone.
target_include_directories(kalvo_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/components/video_windows_components)
target_include_directories(kalvo_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/components/video_windows_components)
qt_target_qml_sources(kalvo_ui QML_FILES
  components/video_windows_components/VideoWindowsItem.qml
  components/video_windows_components/AnswerVideoExplanationWindowsWidget.qml
)
