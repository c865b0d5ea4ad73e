/*
 * Turns a practice's counts, score, dates and JSON titles into what the screens show. Nothing here
 * keeps state: the three view builders take the answered flag as an argument, in the sense that
 * answered() gives it, and return icon, text and colour together. Date reading feeds the check for
 * the new badge.
 */
#include "pages/BreakthroughPractice/practice_look.h"

#include <QStringList>

namespace PracticeLook {

namespace {

const QColor green(0x84, 0xFF, 0xA5);
const QColor yellow(0xFF, 0xDE, 0x72);
const QColor red(0xFF, 0x47, 0x7F);
const QColor unanswered(255, 255, 255, 179); // white at 70 %

QString picture(const char *name)
{
    return QStringLiteral("qrc:/assets/images/lesson/%1.png").arg(QLatin1String(name));
}

} // namespace

QVariantMap Result::toMap() const
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}, {QStringLiteral("color"), color}};
}

bool answered(qint64 rights, qint64 wrongs)
{
    // With rights 0 and wrongs 3 the practice is answered, so a score of 0 can show as a red 0
    // instead of "--".
    return rights != 0 || wrongs != 0;
}

Result score(qint64 score, bool answered)
{
    if (!answered)
        return {picture("score_no"), QStringLiteral("得分：--"), unanswered};
    const QString text = QStringLiteral("得分：%1分").arg(score);
    // Both bounds are exclusive: 81 is green, 80 drops to yellow, 61 is yellow and 60 is red.
    if (score > 80)
        return {picture("score_90"), text, green};
    if (score > 60)
        return {picture("score_70"), text, yellow};
    return {picture("score_60"), text, red};
}

Result rights(qint64 rights, bool answered)
{
    if (!answered)
        return {picture("right_no"), QStringLiteral("正确：--"), unanswered};
    return {picture("right"), QStringLiteral("正确：%1").arg(rights), green};
}

Result wrongs(qint64 wrongs, bool answered)
{
    if (!answered)
        return {picture("wrong_no"), QStringLiteral("错误：--"), unanswered};
    return {picture("wrong"), QStringLiteral("错误：%1").arg(wrongs), red};
}

std::optional<QDateTime> readDateTime(const QString &text)
{
    // Tried in order, and a format must match the whole text: "2024-05-01 08:30" fails the first
    // and matches the second. A date alone reads as midnight.
    static const QStringList formats{
        QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"),
        QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy/MM/dd HH:mm:ss"),
        QStringLiteral("yyyy/MM/dd HH:mm"),    QStringLiteral("yyyy-MM-dd"),
    };
    const QString trimmed = text.trimmed();
    for (const QString &format : formats) {
        QDateTime at = QDateTime::fromString(trimmed, format);
        if (at.isValid()) {
            at.setTimeSpec(Qt::LocalTime);
            return at;
        }
    }
    return std::nullopt;
}

bool isNewGeneration(const QString &createTime, const QString &finishTime, const QDateTime &now)
{
    if (!finishTime.isEmpty() || createTime.isEmpty())
        return false;
    const std::optional<QDateTime> created = readDateTime(createTime);
    // Strict: made exactly 604800 seconds before now is no longer new. An unreadable creation time
    // gives no badge, while one in the future does.
    return created && created->addSecs(7 * 24 * 3600) > now;
}

QString exclusiveTitle(const Json &practice, int index)
{
    const Json &title = json::member(practice, "title");
    // The index counts from 0 and the shown number from 1. An empty title is not null, so it gets
    // no fallback.
    return title.is_null() ? QStringLiteral("专属强化练习%1").arg(index + 1) : json::shown(title);
}

QString standardTitle(const Json &practice)
{
    const Json &title = json::member(practice, "title");
    return title.is_null() ? QStringLiteral("强化练习") : json::shown(title);
}

} // namespace PracticeLook
