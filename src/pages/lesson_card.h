#pragma once

#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What a lesson card shows of one lesson entry: texts, colours and sizes in design units.
namespace LessonCard {

inline constexpr const char *lowColor = "#FF3262";
inline constexpr const char *middleColor = "#FFEE52";
inline constexpr const char *highColor = "#75FF52";
inline constexpr const char *notStartedColor = "#33000000";

// The knowledge row's whole width, shared by its columns.
inline constexpr qreal knowledgeRowWidth = 490;

// One value of the statistics strip: a number with its colour and unit, the dash of a
// zero, or nothing after the label.
struct Stat
{
    enum Kind { Number, Dash, LabelOnly };
    Kind kind = LabelOnly;
    QString text;
    QString color;
    QString unit;

    QVariantMap toMap() const;
};

QString scoreColor(double score);
// "score" and "exercise_score".
Stat scoreStat(const Json &value);
// "error_question".
Stat wrongStat(const Json &value);

QString knowledgeColor(const Json &status);
qreal knowledgeColumnWidth(int count);
// Width of a knowledge point's name and of its bar.
qreal knowledgeBarWidth(int count);

// The print choices in the order the panel shows them.
QStringList choices(bool isExercise);
QString materialLabel(const QString &material);

} // namespace LessonCard
