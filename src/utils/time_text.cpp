/*
 * Formats counts of whole seconds as clock texts by division and remainder. Fractional values pass
 * through wholeSeconds() first; the formatters take negative counts as 0 and pad through
 * twoDigits().
 */
#include "utils/time_text.h"

#include <algorithm>
#include <cmath>

namespace {

QString twoDigits(qint64 n)
{
    // The width of 2 is a minimum: 5 gives "05", while 100 stays "100".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace time_text {

qint64 wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // 2^62: beyond the range of qint64 the conversion would be undefined; no duration comes near.
    constexpr double largest = 4611686018427387904.0;
    return qint64(std::min(seconds, largest));
}

QString paddedMinutesSeconds(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return twoDigits(s / 60) + u':' + twoDigits(s % 60);
}

QString paddedHoursMinutesSeconds(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    // For 3725: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, giving 01:02:05.
    return twoDigits(s / 3600) + u':' + twoDigits(s / 60 % 60) + u':' + twoDigits(s % 60);
}

QString durationText(qint64 seconds)
{
    return seconds >= 3600 ? paddedHoursMinutesSeconds(seconds) : paddedMinutesSeconds(seconds);
}

QString unpaddedMinutesSeconds(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return QString::number(s / 60) + u':' + twoDigits(s % 60);
}

QString speedLabel(double speed)
{
    // The three compared speeds are exact in binary, so == needs no tolerance here.
    if (speed == 1.25)
        return QStringLiteral("1.25x");
    if (speed == 1.5)
        return QStringLiteral("1.5x");
    if (speed == 0.75)
        return QStringLiteral("0.75x");
    return QStringLiteral("1.0x");
}

} // namespace time_text
