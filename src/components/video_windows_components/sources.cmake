# The Windows lesson page's video surface and explanation player.
qt_target_qml_sources(kalvo_ui QML_FILES
  components/video_windows_components/VideoWindowsItem.qml
  components/video_windows_components/AnswerVideoExplanationWindowsWidget.qml
)
