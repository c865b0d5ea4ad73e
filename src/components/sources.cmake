target_sources(kalvo_core PRIVATE
  components/motion.h components/motion.cpp
  components/toast.h components/toast.cpp
  components/custom_switch.h components/custom_switch.cpp
  components/clock_widget.h components/clock_widget.cpp
  components/step_spinner_clock.h components/step_spinner_clock.cpp
)
qt_target_qml_sources(kalvo_ui QML_FILES
  components/AnimatedToast.qml
  components/ToastOverlay.qml
  components/CustomSwitch.qml
  components/ClockWidget.qml
  components/StepSpinner.qml
)
include(components/video_components/sources.cmake)
include(components/video_windows_components/sources.cmake)
