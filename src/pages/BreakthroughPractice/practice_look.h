#pragma once

#include "utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

// How a practice's result and dates are shown, on its card and on its answer page.
namespace PracticeLook {

// One result view: its icon, its text and the colour of the text.
struct Result
{
    QString icon;
    QString text;
    QColor color;
    QVariantMap toMap() const;
};

// Whether a practice counts as answered: its rights or its wrongs are not 0.
bool answered(qint64 rights, qint64 wrongs);
// The score, rights and wrongs views; an unanswered practice shows "--" in every view.
Result score(qint64 score, bool answered = true);
Result rights(qint64 rights, bool answered = true);
Result wrongs(qint64 wrongs, bool answered = true);

// A practice's date and time as the service writes it, read as local time.
std::optional<QDateTime> readDateTime(const QString &text);
// Whether a personal practice carries the badge of a new one: not finished, and made less
// than seven days before `now`.
bool isNewGeneration(const QString &createTime, const QString &finishTime, const QDateTime &now);

// The title of the personal practice at `index` (from 0) of the lesson.
QString exclusiveTitle(const Json &practice, int index);
// The title of the lesson's standard practice.
QString standardTitle(const Json &practice);

} // namespace PracticeLook
