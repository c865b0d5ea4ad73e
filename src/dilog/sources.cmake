target_sources(kalvo_core PRIVATE
  dilog/custom_dialog.h dilog/custom_dialog.cpp
  dilog/update_dialog.h dilog/update_dialog.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  dilog/DialogButton.qml
  dilog/CustomDialog.qml
  dilog/NetErrorDialog.qml
  dilog/UpdateDialog.qml
)
