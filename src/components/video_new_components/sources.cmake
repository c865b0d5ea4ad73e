# The earlier lesson page's video surface and its explanation player.
target_sources(kalvo_core PRIVATE
  components/video_new_components/explanation_player_state.h components/video_new_components/explanation_player_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  components/video_new_components/VideoNewItem.qml
  components/video_new_components/AnswerVideoExplanationNewWidget.qml
)
target_include_directories(kalvo_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/components/video_new_components)
target_include_directories(kalvo_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/components/video_new_components)
