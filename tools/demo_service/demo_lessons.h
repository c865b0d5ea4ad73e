#pragma once

#include "utils/json.h"

#include <QString>

// Switches of the demo's lessons, to try the lesson page's loading and failure paths.
namespace demo {

// "lessonGet" answers `ms` milliseconds later than it would.
void setLessonDelay(int ms);
// The first "lessonGet" of each lesson fails; the next one of it succeeds.
void setLessonFirstCallFails(bool fails);

// The earlier lesson pages' lessons (content/earlier_lessons.json): the lesson, an error map
// {"errno", "errmsg"} for one that fails this time, or null for another id.
Json earlierLesson(qint64 lessonId, const QString &mediaBase);

} // namespace demo
