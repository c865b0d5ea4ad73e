/*
 * Hands the question entities' JSON members over to the generated functions, which do the reading
 * and writing of fields.
 */
#include "entity/question_list_entity.h"

#include "generated/json/question_list_entity.g.h"

// Throws JsonConvertError when "options" is neither null nor a list, or holds a null. Reading
// through JsonConvert catches that and gives none.
QuestionListContentContent QuestionListContentContent::fromJson(const Json &map)
{
    return $QuestionListContentContentFromJson(map);
}
Json QuestionListContentContent::toJson() const
{
    return $QuestionListContentContentToJson(*this);
}
QString QuestionListContentContent::toString() const
{
    return json::qs(json::dump(toJson()));
}

QuestionListContent QuestionListContent::fromJson(const Json &map)
{
    return $QuestionListContentFromJson(map);
}
Json QuestionListContent::toJson() const
{
    return $QuestionListContentToJson(*this);
}

QuestionListEntity QuestionListEntity::fromJson(const Json &map)
{
    return $QuestionListEntityFromJson(map);
}
Json QuestionListEntity::toJson() const
{
    return $QuestionListEntityToJson(*this);
}
