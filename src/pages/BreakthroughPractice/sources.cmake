# The reinforcement practice: its page state, the print preview (download, check, Qt Pdf),
# and their views. The generated QML registrations include the headers by file name.
target_include_directories(kalvo_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pages/BreakthroughPractice)
target_include_directories(kalvo_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pages/BreakthroughPractice)
target_link_libraries(kalvo_core PUBLIC Qt6::Pdf)
target_sources(kalvo_core PRIVATE
  pages/BreakthroughPractice/practice_look.h pages/BreakthroughPractice/practice_look.cpp
  pages/BreakthroughPractice/route_leave_watch.h pages/BreakthroughPractice/route_leave_watch.cpp
  pages/BreakthroughPractice/pdf_preview.h pages/BreakthroughPractice/pdf_preview.cpp
  pages/BreakthroughPractice/breakthrough_practice_page_state.h
  pages/BreakthroughPractice/breakthrough_practice_page_state.cpp
  pages/BreakthroughPractice/breakthrough_practice_answer_page_state.h
  pages/BreakthroughPractice/breakthrough_practice_answer_page_state.cpp
)
target_sources(kalvo_ui PRIVATE
  pages/BreakthroughPractice/pdf_page_item.h pages/BreakthroughPractice/pdf_page_item.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  pages/BreakthroughPractice/BackControl.qml
  pages/BreakthroughPractice/GoldButton.qml
  pages/BreakthroughPractice/PracticeResultView.qml
  pages/BreakthroughPractice/PracticeCard.qml
  pages/BreakthroughPractice/PdfPreviewDialog.qml
)
