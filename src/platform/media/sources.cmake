# The video view's own playback controls, over a player.
target_sources(kalvo_core PRIVATE
  platform/media/video_controls_state.h platform/media/video_controls_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES platform/media/VideoControls.qml)
