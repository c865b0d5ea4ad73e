// The lessons of the earlier lesson pages (content/earlier_lessons.json), which only
// kalvo_open_route opens: their videos over the lessons' clips, and one lesson that fails once.
// Their ids are far above 32 bits, as a real service's are.

#include "tools/demo_service/demo_lessons.h"

#include "utils/json.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace {

// The file is read and parsed on the first call and kept for the rest of the run, so an edit to it
// needs a restart. If it cannot be used, that is logged once and an empty object stands in.
const Json &earlierContent()
{
    static const Json content = [] {
        QFile file(QStringLiteral(KALVO_SOURCE_DIR "/tools/demo_service/content/earlier_lessons.json"));
        Json parsed;
        QString error;
        if (!file.open(QIODevice::ReadOnly) || !json::parse(file.readAll(), parsed, &error) ||
            !parsed.is_object()) {
            qWarning().noquote() << "demo service: cannot read" << file.fileName() << error;
            return Json::object();
        }
        return parsed;
    }();
    return content;
}

// Walks down arrays and objects and changes string values in place; object keys stay as they are.
void putMedia(Json &value, const std::string &media)
{
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        const std::string key = "{media}";
        // The search goes on behind the inserted text, so a replacement that itself held the key
        // could not loop forever.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + media.size()))
            text.replace(at, key.size(), media);
        value = text;
    } else if (value.is_structured()) {
        for (Json &element : value)
            putMedia(element, media);
    }
}

Json lessonOf(qint64 lessonId, const std::string &media)
{
    for (const Json &lesson : json::member(earlierContent(), "lessons")) {
        if (json::integer(json::member(lesson, "id")) == lessonId) {
            // A copy, because the parsed content is shared by all calls and must keep its
            // placeholders.
            Json copy = lesson;
            putMedia(copy, media);
            return copy;
        }
    }
    return Json();
}

} // namespace

Json demo::earlierLesson(qint64 lessonId, const QString &mediaBase)
{
    // Lives as long as the process: the first request for a listed id gets the errno and errmsg
    // map, later ones the lesson whose id stands in "then".
    static QSet<qint64> failed;
    const std::string media = json::str(mediaBase);
    for (const Json &once : json::member(earlierContent(), "failOnce")) {
        if (json::integer(json::member(once, "id")) != lessonId)
            continue;
        if (!failed.contains(lessonId)) {
            failed.insert(lessonId);
            Json error = Json::object();
            error["errno"] = json::member(once, "errno");
            error["errmsg"] = json::member(once, "errmsg");
            return error;
        }
        return lessonOf(json::integer(json::member(once, "then")).value_or(0), media);
    }
    return lessonOf(lessonId, media);
}
