target_sources(kalvo_ui PRIVATE
  main/startup.h main/startup.cpp
  main/application.h main/application.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  main/KalvoApp.qml
  main/FatalMessage.qml
)
