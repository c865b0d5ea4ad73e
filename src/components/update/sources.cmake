qt_target_qml_sources(kalvo_ui QML_FILES
  components/update/UpdateStrip.qml
)
