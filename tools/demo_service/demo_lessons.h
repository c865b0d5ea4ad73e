#pragma once

// Switches of the demo's lessons, to try the lesson page's loading and failure paths.
namespace demo {

// "lessonGet" answers `ms` milliseconds later than it would.
void setLessonDelay(int ms);
// The first "lessonGet" of each lesson fails; the next one of it succeeds.
void setLessonFirstCallFails(bool fails);

} // namespace demo
