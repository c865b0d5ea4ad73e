target_sources(kalvo_core PRIVATE
  dilog/custom_dialog.h dilog/custom_dialog.cpp
  dilog/update_dialog.h dilog/update_dialog.cpp
  dilog/update_presenter.h dilog/update_presenter.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  dilog/DialogButton.qml
  dilog/CustomDialog.qml
  dilog/NetErrorDialog.qml
  dilog/UpdateDialog.qml
)
# The update dialog's blurred backdrop: qrc:/kalvo/shaders/dilog/*.qsb
qt_target_qml_sources(kalvo_ui QML_FILES dilog/BackdropBlur.qml dilog/BackdropBlurStep.qml)
qt_add_shaders(kalvo_ui "dilog_shaders" PREFIX "/kalvo/shaders" GLSL "300es,150,330" FILES
  dilog/backdrop_blur.frag
  dilog/backdrop_blur_step.vert
  dilog/backdrop_blur_step.frag
)
