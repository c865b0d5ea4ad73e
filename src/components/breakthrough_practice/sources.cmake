# The question list of the practice answer page: its model over the practice holder and the
# scroller that brings an opened question into view.
target_sources(kalvo_core PRIVATE
  components/breakthrough_practice/practice_question_model.h
  components/breakthrough_practice/practice_question_model.cpp
)
target_sources(kalvo_ui PRIVATE
  components/breakthrough_practice/answer_list_scroller.h
  components/breakthrough_practice/answer_list_scroller.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  components/breakthrough_practice/ToAnswerRegardWidget.qml
)
# The generated QML type registrations include headers by file name alone.
target_include_directories(kalvo_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/components/breakthrough_practice)
target_include_directories(kalvo_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/components/breakthrough_practice)
