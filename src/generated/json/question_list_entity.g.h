#pragma once

#include "entity/question_list_entity.h"

// Readers start from the defaults and take each key, in table order, only when it converts;
// "options" must be a list of values that all convert to text, or the reader throws
// JsonConvertError. Writers give every key in table order.
QuestionListEntity $QuestionListEntityFromJson(const Json &json);
Json $QuestionListEntityToJson(const QuestionListEntity &entity);
QuestionListContent $QuestionListContentFromJson(const Json &json);
Json $QuestionListContentToJson(const QuestionListContent &entity);
QuestionListContentContent $QuestionListContentContentFromJson(const Json &json);
Json $QuestionListContentContentToJson(const QuestionListContentContent &entity);
