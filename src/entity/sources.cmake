target_sources(kalvo_core PRIVATE
  entity/app_version_entity.h entity/app_version_entity.cpp
  entity/question_list_entity.h entity/question_list_entity.cpp
)
