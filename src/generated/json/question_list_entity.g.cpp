/*
 * Maps the three nested question types to and from JSON objects. Reading goes down through
 * readField() and JsonConvert, which finds the next level's reader by type name; writing calls the
 * next level's writer directly. Most fields fall back to their defaults, but the innermost reader
 * is strict about "options" and throws, which costs the level above its whole "content".
 */
#include "generated/json/question_list_entity.g.h"

namespace {
// Writes a missing number as null, so that it is not taken for 0 when read back.
Json optionalNumber(const std::optional<double> &v)
{
    return v ? Json(*v) : Json();
}
} // namespace

QuestionListEntity $QuestionListEntityFromJson(const Json &json)
{
    static constexpr const char *reader = "$QuestionListEntityFromJson";
    QuestionListEntity entity;
    // Text such as "abc" is a failed conversion: it is printed and the number stays empty.
    readField(reader, json, "question_id", entity.questionId);
    readField(reader, json, "type", entity.type);
    readField(reader, json, "content", entity.content);
    // The key is spelled "timi_limit" in the JSON, so correcting it here would miss the value.
    readField(reader, json, "timi_limit", entity.timiLimit);
    return entity;
}

Json $QuestionListEntityToJson(const QuestionListEntity &entity)
{
    Json data = Json::object();
    data["question_id"] = optionalNumber(entity.questionId);
    data["type"] = json::str(entity.type);
    data["content"] = entity.content ? $QuestionListContentToJson(*entity.content) : Json();
    data["timi_limit"] = optionalNumber(entity.timiLimit);
    return data;
}

QuestionListContent $QuestionListContentFromJson(const Json &json)
{
    static constexpr const char *reader = "$QuestionListContentFromJson";
    QuestionListContent entity;
    readField(reader, json, "type", entity.type);
    readField(reader, json, "content", entity.content);
    readField(reader, json, "solution", entity.solution);
    readField(reader, json, "explains", entity.explains);
    return entity;
}

Json $QuestionListContentToJson(const QuestionListContent &entity)
{
    Json data = Json::object();
    data["type"] = json::str(entity.type);
    data["content"] = entity.content ? $QuestionListContentContentToJson(*entity.content) : Json();
    data["solution"] = json::str(entity.solution);
    data["explains"] = json::str(entity.explains);
    return data;
}

// An exception drops the caption already read as well, since the entity is local. Called through
// JsonConvert, that leaves the outer "content" empty while "type", "solution" and "explains" are
// still read.
QuestionListContentContent $QuestionListContentContentFromJson(const Json &json)
{
    static constexpr const char *reader = "$QuestionListContentContentFromJson";
    QuestionListContentContent entity;
    readField(reader, json, "caption", entity.caption);
    {
        // readField() has no form for lists, so the frame that names the field in traces is opened
        // by hand.
        JsonReadFrame frame(reader, "options");
        const auto it = json.find("options");
        // A missing or null list is accepted and leaves the options empty.
        if (it != json.end() && !it->is_null()) {
            if (!it->is_array())
                throw JsonConvertError(QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>'")
                                           .arg(JsonConvert::kindOf(*it)));
            QStringList options;
            for (const Json &e : *it) {
                // Numbers and flags become text: ["A", 2] gives "A" and "2". A null element has no
                // text, so ["A", null] throws.
                std::optional<QString> text = jsonConvert().convert<QString>(e);
                if (!text)
                    throw JsonConvertError(QStringLiteral("Null check operator used on a null value"));
                options.append(*text);
            }
            entity.options = options;
        }
    }
    return entity;
}

Json $QuestionListContentContentToJson(const QuestionListContentContent &entity)
{
    Json data = Json::object();
    data["caption"] = json::str(entity.caption);
    // Starts as an array so that no options are written as [] and not as null.
    Json options = Json::array();
    for (const QString &o : entity.options)
        options.push_back(json::str(o));
    data["options"] = options;
    return data;
}
