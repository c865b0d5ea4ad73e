# The earlier lesson page's video surface and its explanation view.
qt_target_qml_sources(kalvo_ui QML_FILES
  components/video_new_components/VideoNewItem.qml
  components/video_new_components/AnswerVideoExplanationView.qml
  components/video_new_components/AnswerVideoExplanationNewWidget.qml
)
