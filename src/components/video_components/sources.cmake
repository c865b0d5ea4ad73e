# Views the lesson player's exercises draw questions with.
target_sources(kalvo_core PRIVATE
  components/video_components/option_layout.h components/video_components/option_layout.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  components/video_components/SolutionHtmlWidget.qml
  components/video_components/OptionLayoutWidget.qml
)
