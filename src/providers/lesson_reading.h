#pragma once

#include "utils/json.h"

#include <QString>
#include <vector>

// Reading a "lessonGet" reply into the lists the two lesson holders keep, each item and question
// with our own flags. A reply that is not a lesson throws Unreadable and leaves nothing half read.
namespace lesson_reading {

// Where a reply stops reading as a lesson.
struct Unreadable
{
    QString what;
};

// Whether a lesson item (or a map like one) is of `type` ("video", "exercise", ...).
bool isType(const Json &item, const char *type);

// Closes the solution panels of an exercise's questions and marks their explanation videos unseen;
// with `marks`, the student's own marks go too (a lesson read anew).
void resetQuestionFlags(Json &data, bool marks);

// The earlier lesson pages' lesson: the reply with its chapters rebuilt, the chapters (each item
// without its questions) and the flat list of items (with them).
struct EarlierLesson
{
    Json data;
    Json catalog = Json::array();
    Json items = Json::array();
    std::vector<int> chapterFirst;
};

// The reply rebuilt into new lists. A chapter without "knowledges" holds no items; every
// explanation video of a question is marked unplayed.
EarlierLesson readEarlierLesson(const Json &reply);

// The lesson page's lesson: the chapters without their items, the flat list of items, and the
// lesson's length in seconds.
struct LessonLists
{
    Json chapters = Json::array();
    std::vector<int> chapterFirst;
    Json items = Json::array();
    double totalDuration = 0;
};

// The reply read into new lists, every item that is not a video counted as `nonVideoSeconds`
// long (its chapter's duration follows).
LessonLists readLesson(const Json &reply, int nonVideoSeconds);

} // namespace lesson_reading
