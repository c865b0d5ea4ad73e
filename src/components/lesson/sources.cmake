# Small pieces of the lesson page: the frame animations and the moving marks, the gesture helper, the AI panel's
# glowing border and the picture viewer.
target_sources(kalvo_core PRIVATE
  components/lesson/timer_slot.h components/lesson/timer_slot.cpp
  components/lesson/gesture_recognizer.h components/lesson/gesture_recognizer.cpp
  components/lesson/image_dialog_state.h components/lesson/image_dialog_state.cpp
)
target_sources(kalvo_ui PRIVATE
  components/lesson/frame_sequence_item.h components/lesson/frame_sequence_item.cpp
  components/lesson/stepped_marks.h components/lesson/stepped_marks.cpp
  components/lesson/ai_head_gif_widget.h components/lesson/ai_head_gif_widget.cpp
  components/lesson/video_gif_widget.h components/lesson/video_gif_widget.cpp
  components/lesson/gesture_area.h components/lesson/gesture_area.cpp
  components/lesson/gradient_border_painter.h components/lesson/gradient_border_painter.cpp
  components/lesson/network_picture.h components/lesson/network_picture.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  components/lesson/ImageDialog.qml
)
# The generated QML type registrations include headers by file name alone.
target_include_directories(kalvo_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/components/lesson)
target_include_directories(kalvo_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/components/lesson)
# Frames are decoded ahead of use on Qt's thread pool.
target_link_libraries(kalvo_ui PRIVATE Qt6::Concurrent)
