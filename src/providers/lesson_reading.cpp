/*
 * Builds two lesson shapes from a service reply: one keeps items both in the catalogue and in a
 * flat list, the other keeps them in the flat list alone and adjusts the durations. Both walk the
 * chapters and their items in the reply's order and note the flat list's length before a chapter's
 * items go in, so item j of chapter i stands at chapterFirst[i] + j. The reply itself is not
 * changed: the work is done on copies in a local result, and a piece of the wrong shape throws
 * Unreadable before anything is returned.
 */
#include "providers/lesson_reading.h"

#include <utility>

namespace lesson_reading {

namespace {

// An exercise's questions with our flags, each explanation video marked unplayed. A question
// without videos gets an empty list of them.
Json readQuestions(const Json &data, size_t chapter, size_t item)
{
    Json questions = Json::array();
    for (size_t q = 0; q < data.size(); ++q) {
        if (!data[q].is_object())
            throw Unreadable{QStringLiteral("question %1 of item %2 of chapter %3 is not a map")
                                 .arg(q)
                                 .arg(item)
                                 .arg(chapter)};
        Json question = data[q];
        question["selectedCorrect"] = false;
        question["selectedError"] = false;
        question["selectedSolution"] = false;
        Json videos = Json::array();
        // `given` can refer into `question` itself, so the flagged copies are gathered in `videos`
        // and replace the list only once the loop has finished reading it.
        const Json &given = json::member(question, "question_video");
        if (!given.is_null() && !given.is_array())
            throw Unreadable{
                QStringLiteral("question %1 of item %2 has no \"question_video\" list").arg(q).arg(item)};
        if (given.is_array()) {
            for (const Json &video : given) {
                if (!video.is_object())
                    throw Unreadable{
                        QStringLiteral("a video of question %1 of item %2 is not a map").arg(q).arg(item)};
                Json copy = video;
                copy["sVideoE"] = false;
                videos.push_back(std::move(copy));
            }
        }
        question["question_video"] = std::move(videos);
        questions.push_back(std::move(question));
    }
    return questions;
}

// A duration of the lesson data: a JSON number of seconds.
double seconds(const Json &value, const char *what)
{
    // Null is not a number, so it is refused as well. readLesson calls this for the check alone
    // and ignores the result; its later get<double> calls rely on it, since they throw on other
    // types.
    if (!value.is_number())
        throw Unreadable{QStringLiteral("%1 is not a number").arg(QLatin1String(what))};
    return value.get<double>();
}

// `base` moved by `delta` seconds, staying an integer when both are.
Json shifted(const Json &base, const Json &delta, int sign)
{
    // Integers 600 and 30 with sign -1 give the integer 570; 600.5 and 30 with sign 1 give 630.5.
    // Without this branch whole seconds would become floating-point values in the JSON.
    if (base.is_number_integer() && delta.is_number_integer())
        return base.get<qint64>() + sign * delta.get<qint64>();
    return base.get<double>() + sign * delta.get<double>();
}

} // namespace

bool isType(const Json &item, const char *type)
{
    return json::text(json::member(item, "type")) == QLatin1String(type);
}

// Works in place and passes over pieces of the wrong shape, where readQuestions throws.
void resetQuestionFlags(Json &data, bool marks)
{
    if (!data.is_array())
        return;
    for (Json &question : data) {
        if (!question.is_object())
            continue;
        if (marks) {
            question["selectedCorrect"] = false;
            question["selectedError"] = false;
        }
        question["selectedSolution"] = false;
        // operator[] would add a null "question_video" to a question that has none; find leaves
        // such a question as it is.
        if (auto videos = question.find("question_video"); videos != question.end() && videos->is_array()) {
            for (Json &video : *videos) {
                if (video.is_object())
                    video["sVideoE"] = false;
            }
        }
    }
}

EarlierLesson readEarlierLesson(const Json &reply)
{
    const Json &list = json::member(reply, "list");
    if (!list.is_array())
        throw Unreadable{QStringLiteral("the reply has no \"list\" list")};
    EarlierLesson lesson;
    lesson.data = reply;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object())
            throw Unreadable{QStringLiteral("chapter %1 is not a map").arg(i)};
        Json chapter = list[i];
        chapter["selected"] = i == 0;
        const Json &given = json::member(list[i], "knowledges");
        if (!given.is_null() && !given.is_array())
            throw Unreadable{QStringLiteral("chapter %1 has no \"knowledges\" list").arg(i)};
        // Chapters of 2, 0 and 3 items give 0, 2 and 2: an empty chapter shares its start with the
        // next one.
        lesson.chapterFirst.push_back(int(lesson.items.size()));
        Json knowledges = Json::array();
        for (size_t j = 0; given.is_array() && j < given.size(); ++j) {
            if (!given[j].is_object())
                throw Unreadable{QStringLiteral("item %1 of chapter %2 is not a map").arg(j).arg(i)};
            Json item = given[j];
            // If the first chapter is empty, no item starts out selected, although the chapter
            // does.
            item["selected"] = i == 0 && j == 0;
            if (isType(item, "exercise")) {
                item["selectedRegardAnswer"] = false;
                if (const Json &data = json::member(item, "data"); data.is_array())
                    item["data"] = readQuestions(data, i, j);
            }
            // Pushed as a copy because `item` goes on to become the catalogue's entry; erasing
            // "data" before this would lose the questions from both lists.
            lesson.items.push_back(item);
            // The questions live in the flat copy only.
            item.erase("data");
            knowledges.push_back(std::move(item));
        }
        chapter["knowledges"] = std::move(knowledges);
        lesson.catalog.push_back(std::move(chapter));
    }
    // Until here lesson.data holds the reply's own chapters; the rebuilt ones replace them so that
    // both views of the catalogue start out equal.
    lesson.data["list"] = lesson.catalog;
    return lesson;
}

LessonLists readLesson(const Json &reply, int nonVideoSeconds)
{
    const Json &list = json::member(reply, "list");
    if (!list.is_array())
        throw Unreadable{QStringLiteral("the reply has no \"list\"")};
    LessonLists lists;
    const Json nonVideo = nonVideoSeconds;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_object())
            throw Unreadable{QStringLiteral("chapter %1 is not a map").arg(i)};
        Json chapter = Json::object();
        // The items are reached through a pointer into the reply and kept out of the chapter. A
        // chapter without this list is refused below, whereas readEarlierLesson takes it as empty.
        const Json *knowledges = nullptr;
        for (auto it = list[i].begin(); it != list[i].end(); ++it) {
            if (it.key() == "knowledges")
                knowledges = &it.value();
            else
                chapter[it.key()] = it.value();
        }
        if (!knowledges || !knowledges->is_array())
            throw Unreadable{QStringLiteral("chapter %1 has no \"knowledges\"").arg(i)};
        Json chapterDuration = json::member(chapter, "duration");
        seconds(chapterDuration, "a chapter's \"duration\"");
        chapter["selected"] = i == 0;
        lists.chapterFirst.push_back(int(lists.items.size()));

        for (size_t j = 0; j < knowledges->size(); ++j) {
            if (!(*knowledges)[j].is_object())
                throw Unreadable{QStringLiteral("item %1 of chapter %2 is not a map").arg(j).arg(i)};
            Json item = (*knowledges)[j];
            item["selected"] = i == 0 && j == 0;
            item["firstKnowledge"] = j == 0;
            if (isType(item, "exercise")) {
                item["selectedRegardAnswer"] = false;
                if (auto data = item.find("data"); data != item.end())
                    resetQuestionFlags(*data, true);
            }
            const Json itemDuration = json::member(item, "duration");
            seconds(itemDuration, "an item's \"duration\"");
            // The chapter's length follows the item's new one: with nonVideoSeconds at 60, a
            // chapter of 600 s with an exercise of 100 s becomes 600 + 60 - 100 = 560 s, and the
            // exercise then reads 60.
            if (!isType(item, "video")) {
                chapterDuration = shifted(shifted(chapterDuration, nonVideo, 1), itemDuration, -1);
                item["duration"] = nonVideo;
            }
            lists.items.push_back(std::move(item));
        }
        chapter["duration"] = chapterDuration;
        // Sums the adjusted chapter lengths, not the items' own, so a chapter's figure counts even
        // where it differs from the total of its items.
        lists.totalDuration += chapterDuration.get<double>();
        lists.chapters.push_back(std::move(chapter));
    }
    return lists;
}

} // namespace lesson_reading
