target_sources(kalvo_core PRIVATE
  generated/json/json_convert_content.h generated/json/json_convert_content.cpp
  generated/json/app_version_entity.g.h generated/json/app_version_entity.g.cpp
  generated/json/question_list_entity.g.h generated/json/question_list_entity.g.cpp
)
