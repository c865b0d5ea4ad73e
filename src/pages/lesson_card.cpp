/*
 * Turns the raw JSON values of one lesson into the texts, colours and widths a card shows. The
 * functions keep no state: scoreStat and wrongStat build a Stat, which toMap turns into a map for
 * QML, while the others go straight from a status, count or flag to a value.
 */
#include "pages/lesson_card.h"

#include "providers/list_provider.h"

namespace LessonCard {

QVariantMap Stat::toMap() const
{
    // Indexed by Kind, so these names must stay in the enum's order: Number, Dash, LabelOnly.
    static const char *kinds[] = {"number", "dash", "label"};
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[kind])},
            {QStringLiteral("text"), text},
            {QStringLiteral("color"), color},
            {QStringLiteral("unit"), unit}};
}

QString scoreColor(double score)
{
    // The limits differ: 60 itself is still low, while 90 is already high. So 60 gives lowColor,
    // 60.5 and 89 give middleColor, and 90 gives highColor.
    if (score <= 60)
        return QString::fromLatin1(lowColor);
    if (score < 90)
        return QString::fromLatin1(middleColor);
    return QString::fromLatin1(highColor);
}

static Stat numberStat(const Json &value, const QString &color, const QString &unit)
{
    return {Stat::Number, json::shown(value), color, unit};
}

Stat scoreStat(const Json &value)
{
    if (value.is_number() && value.get<double>() > 0)
        return numberStat(value, scoreColor(value.get<double>()), QStringLiteral("分"));
    if (json::isNumber(value, 0))
        return {Stat::Dash, QStringLiteral(" -- "), QString::fromLatin1(middleColor), QString()};
    // Whatever is neither above zero nor zero, such as a text, leaves the default Stat: LabelOnly
    // with empty strings.
    return {};
}

Stat wrongStat(const Json &value)
{
    if (value.is_number() && value.get<double>() > 0)
        return numberStat(value, QString::fromLatin1(lowColor), QStringLiteral("道"));
    if (json::isNumber(value, 0))
        return {Stat::Dash, QStringLiteral(" -- "), QString::fromLatin1(middleColor), QString()};
    return {};
}

QString knowledgeColor(const Json &status)
{
    if (json::isNumber(status, 0))
        return QString::fromLatin1(notStartedColor);
    if (json::isNumber(status, 1))
        return QString::fromLatin1(lowColor);
    if (json::isNumber(status, 2))
        return QString::fromLatin1(middleColor);
    return QString::fromLatin1(highColor);
}

qreal knowledgeColumnWidth(int count)
{
    // Four points give columns of 490 / 4 = 122.5 units; a count of zero must not reach the
    // division.
    return count > 0 ? knowledgeRowWidth / count : 0;
}

qreal knowledgeBarWidth(int count)
{
    // Leaves 5 units of the column free: with four points, 122.5 - 5 = 117.5.
    return count > 0 ? knowledgeRowWidth / count - 5 : 0;
}

QStringList choices(bool isExercise)
{
    QStringList list{QStringLiteral("textbook")};
    if (isExercise)
        list.append(QStringLiteral("standard"));
    list.append(QStringLiteral("exam"));
    return list;
}

QString materialLabel(const QString &material)
{
    if (material == QLatin1String("textbook"))
        return QStringLiteral("教材");
    if (material == QLatin1String("exam"))
        return QStringLiteral("课后小测");
    if (material == QLatin1String("standard"))
        return QStringLiteral("强化练习");
    // An unknown material is shown under its own key.
    return material;
}

} // namespace LessonCard
