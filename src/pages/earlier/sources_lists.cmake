# The pool of players around the item on screen, for the playlist lesson page.
target_sources(kalvo_core PRIVATE pages/earlier/player_pool.h pages/earlier/player_pool.cpp)
qt_target_qml_sources(kalvo_ui QML_FILES pages/earlier/VideoPlayerItem.qml)
