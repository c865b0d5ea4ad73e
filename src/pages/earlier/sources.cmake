# The earlier lesson pages: their shared frame, its state and the states of the pages.
target_sources(kalvo_core PRIVATE
  pages/earlier/earlier_page_state.h pages/earlier/earlier_page_state.cpp
  pages/earlier/earlier_page_players.cpp pages/earlier/earlier_page_controls.cpp
  pages/earlier/earlier_page_model.h pages/earlier/earlier_page_model.cpp
  pages/earlier/lesson_page_state.h pages/earlier/lesson_page_state.cpp
  pages/earlier/lesson_new_page_state.h pages/earlier/lesson_new_page_state.cpp
  pages/earlier/explanation_player_state.h pages/earlier/explanation_player_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  pages/earlier/EarlierLessonFrame.qml
  pages/earlier/EarlierPageView.qml
  pages/earlier/EarlierItemPage.qml
  pages/earlier/EarlierSlider.qml
  pages/earlier/EarlierActionRow.qml
)
# The generated QML type registrations include headers by file name alone.
target_include_directories(kalvo_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pages/earlier)
target_include_directories(kalvo_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pages/earlier)
# The Windows lesson page (a fresh player per item) and the playlist lesson page (a pool of
# players around the item on screen), with their item pages.
target_sources(kalvo_core PRIVATE
  pages/earlier/player_pool.h pages/earlier/player_pool.cpp
  pages/earlier/lesson_windows_page_state.h pages/earlier/lesson_windows_page_state.cpp
  pages/earlier/lesson_list_page_new_state.h pages/earlier/lesson_list_page_new_state.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  pages/earlier/VideoPlayerItem.qml
  pages/earlier/WindowsItemPage.qml
  pages/earlier/PoolItemPage.qml
)
