#pragma once

#include <QString>
#include <QtGlobal>

// The texts of times and playback speeds that the countdowns, players and lesson pages show.
// Every duration is in whole seconds; wholeSeconds() makes them from what the players report.
namespace time_text {

// The whole seconds of `seconds`, the fraction dropped; 0 below zero and for a value that is not a
// number or not finite.
qint64 wholeSeconds(double seconds);

// Minutes padded to at least two digits, ":", two-digit seconds: 00:00, 01:05, 100:00. The
// minutes are not cut at an hour. A negative count reads 00:00.
QString paddedMinutesSeconds(qint64 seconds);

// Two-digit hours, minutes within the hour and seconds: 00:01:05, 01:23:45, 100:00:00.
QString paddedHoursMinutesSeconds(qint64 seconds);

// paddedMinutesSeconds() below an hour, paddedHoursMinutesSeconds() from one hour on: 59:59,
// 01:00:00.
QString durationText(qint64 seconds);

// Minutes without leading zeros, ":", two-digit seconds: 0:00, 12:05, 125:30.
QString unpaddedMinutesSeconds(qint64 seconds);

// The label of a lesson's playback speed: "1.25x", "1.5x", "0.75x", and "1.0x" for any other.
QString speedLabel(double speed);

} // namespace time_text
