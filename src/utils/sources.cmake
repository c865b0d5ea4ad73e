target_sources(kalvo_core PRIVATE
  utils/json.h utils/json.cpp
  utils/row_sync_model.h utils/row_sync_model.cpp
  utils/scheduler.h utils/scheduler.cpp
  utils/logger.h utils/logger.cpp
  utils/agent.h utils/agent.cpp utils/agent_stream.cpp
  utils/json_stream_cutter.h utils/json_stream_cutter.cpp
  utils/event_bus.h utils/event_bus.cpp
  utils/app_updater.h utils/app_updater.cpp
  utils/update_presenter.h utils/update_presenter.cpp
  utils/update_backend.h utils/update_backend.cpp
  utils/serial_calls.h utils/serial_calls.cpp
  utils/question_stem.h utils/question_stem.cpp
  utils/option_text.h utils/option_text.cpp
  utils/picture_ahead.h utils/picture_ahead.cpp
  utils/json_failure.h
  utils/qml_id.h
  utils/file_digest.h utils/file_digest.cpp
  utils/time_text.h utils/time_text.cpp
)
