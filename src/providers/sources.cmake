target_sources(kalvo_core PRIVATE
  providers/login_provider.h providers/login_provider.cpp
  providers/lesson_provider.h providers/lesson_provider.cpp
  providers/review_book_provider.h providers/review_book_provider.cpp
  providers/update_provider.h providers/update_provider.cpp
  providers/breakthrough_practice_provider.h providers/breakthrough_practice_provider.cpp
  providers/lesson_new_provider.h providers/lesson_new_provider.cpp
)
target_sources(kalvo_core PRIVATE providers/list_provider.h providers/list_provider.cpp)
target_sources(kalvo_core PRIVATE providers/reported_values.h providers/reported_values.cpp)
target_sources(kalvo_core PRIVATE providers/lesson_reading.h providers/lesson_reading.cpp)
target_sources(kalvo_core PRIVATE providers/question_answer.h providers/question_answer.cpp)
target_sources(kalvo_core PRIVATE providers/lesson_conversation.h providers/lesson_conversation.cpp)
target_sources(kalvo_core PRIVATE providers/lesson_load.h providers/lesson_load.cpp)
target_sources(kalvo_core PRIVATE providers/latest_request.h)
target_sources(kalvo_core PRIVATE providers/study_positions.h providers/study_positions.cpp)
target_sources(kalvo_core PRIVATE providers/lesson_catalog_index.h providers/lesson_catalog_index.cpp)
target_sources(kalvo_core PRIVATE
  providers/lesson_catalog_model.h providers/lesson_catalog_model.cpp
  providers/lesson_chat_model.h providers/lesson_chat_model.cpp
  providers/lesson_follow_up_model.h providers/lesson_follow_up_model.cpp
)
target_sources(kalvo_core PRIVATE
  providers/earlier_chat_model.h providers/earlier_chat_model.cpp
  providers/earlier_question_model.h providers/earlier_question_model.cpp
)
