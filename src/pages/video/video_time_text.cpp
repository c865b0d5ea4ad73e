#include "pages/video/video_time_text.h"

#include <cmath>

QString VideoTimeText::_formatDuration(double milliseconds)
{
    const qint64 total = std::isfinite(milliseconds) && milliseconds > 0 ? qint64(milliseconds / 1000) : 0;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const qint64 hours = total / 3600;
    const QString minutesSeconds = two(total / 60 % 60) + u':' + two(total % 60);
    return hours > 0 ? two(hours) + u':' + minutesSeconds : minutesSeconds;
}

#include "moc_video_time_text.cpp"
