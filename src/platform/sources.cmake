target_sources(kalvo_core PRIVATE
  platform/window_manager.h platform/window_manager.cpp
  platform/wake_lock.h platform/wake_lock.cpp
  platform/system_chrome.h platform/system_chrome.cpp
  platform/screen_util.h platform/screen_util.cpp
  platform/file_opener.h platform/file_opener.cpp
  platform/media/media_kit.h platform/media/media_kit.cpp
  platform/media/mpv_core.h platform/media/mpv_core.cpp
  platform/media/media_player.h platform/media/media_player.cpp platform/media/media_player_events.cpp
  platform/media/media_player_internal.h
)
set_source_files_properties(platform/ScreenUtil.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(kalvo_ui QML_FILES platform/ScreenUtil.qml)
include(platform/html/sources.cmake)
# The video view draws through libmpv's OpenGL render API.
find_package(Qt6 REQUIRED COMPONENTS OpenGL)
target_sources(kalvo_ui PRIVATE
  platform/media/video_view.h platform/media/video_view.cpp
  platform/media/video_node.h platform/media/video_retirement.h
  platform/media/video_gl_shim.h platform/media/video_gl_shim.cpp
)
target_link_libraries(kalvo_ui PUBLIC Qt6::OpenGL)
