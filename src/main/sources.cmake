target_sources(kalvo_ui PRIVATE
  main/startup.h main/startup.cpp
  main/application.h main/application.cpp
  main/view_warm_up.h main/view_warm_up.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  main/KalvoApp.qml
  main/FatalMessage.qml
)
target_sources(kalvo_core PRIVATE main/mpv_library.cpp)
set_source_files_properties(main/mpv_library.cpp PROPERTIES
  COMPILE_DEFINITIONS "KALVO_MPV_SONAME=\"${KALVO_MPV_SONAME}\"")
