#pragma once

#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

class DemoService;

// Sample content that several areas of the demo service share: the course list's textbooks,
// the question banks of the practice sets and the review book, and the practice PDFs.
namespace demo {

// Where the course list's textbook ids start: far above 32 bits, as a real service's ids may
// be. A textbook's id is this plus five digits (tile, version, grade, term, class type); its
// lessons are the textbook's id times 100 plus their place from 1, and the practice questions
// of a lesson its id times 1000 plus theirs, which stays below 2^53 (exact in a QML number).
constexpr qint64 textbookIdBase = qint64(1) << 36;

// The lessons of the home page's rows, which belong to no textbook of the course list.
constexpr qint64 homeLessonEquationsApplied = (qint64(1) << 32) + 501; // 第5讲 一元一次方程的应用
constexpr qint64 homeLessonEquations = (qint64(1) << 40) + 401;        // 第4讲 解一元一次方程
constexpr qint64 homeLessonReflection = (qint64(1) << 31) + 202;       // 第2讲 光的反射

// The lessons of a course-list textbook as "lessonList" lists them; null for an unknown id.
Json textbookLessons(qint64 textbookId);
// The subject of a course-list textbook as the course list names it ("数学", ...).
QString textbookSubject(qint64 textbookId);
// The textbook a course-list lesson belongs to.
inline qint64 textbookOfLesson(qint64 lessonId)
{
    return lessonId / 100;
}

// The questions of a subject's bank (HTML with <tex> formulas; pictures under
// "{{pictures}}/"); 科学 and unknown subjects draw on the physics bank.
const Json &questionBank(const QString &subject);
// Question HTML with the picture address filled in.
QString withPictures(const QString &html, const QString &picturesUrl);
// The folder the demo's pictures are rendered into at build time.
QString picturesDir();

// A practice set as a PDF: its title and its questions, formulas drawn by the TeX engine.
// Slow (MathJax): run it off the service's thread.
QByteArray practicePdf(const QString &title, const Json &questions);

// Every other call of `func` fails, to show a page's error panel and its retry.
void failEveryOther(const QString &func);
// Whether this call of `func` fails (counts the call).
bool failsNow(const QString &func);

// Why a print request of a lesson's wrong questions is refused; nothing when it is accepted.
std::optional<std::string> reviewPrintRefusal(qint64 lessonId);

} // namespace demo
