/*
 * Writes each command into a log as a short line, such as "seek 1500", and plays nothing: play()
 * and pause() leave the playing flag alone, which changes through reportPlaying().
 */
#include "tests/support/fake_lesson_player.h"

void FakeLessonPlayer::setPlaylistModeNone()
{
    log << QStringLiteral("mode none");
}

void FakeLessonPlayer::openPlaylist(const QStringList &urls, int startIndex)
{
    playlist = urls;
    log << QStringLiteral("open %1").arg(startIndex);
}

void FakeLessonPlayer::jump(int index)
{
    log << QStringLiteral("jump %1").arg(index);
}
void FakeLessonPlayer::play()
{
    log << QStringLiteral("play");
}
void FakeLessonPlayer::pause()
{
    log << QStringLiteral("pause");
}
void FakeLessonPlayer::seek(qint64 positionMs)
{
    log << QStringLiteral("seek %1").arg(positionMs);
}
void FakeLessonPlayer::setRate(double rate)
{
    log << QStringLiteral("rate %1").arg(rate);
}

void FakeLessonPlayer::reportPlaying(bool value)
{
    // Set before the signal, so a slot that asks isPlaying() gets the new value.
    playing = value;
    Q_EMIT playingChanged(value);
}

void FakeLessonPlayer::reportEnd()
{
    Q_EMIT completedChanged(true);
}

#include "moc_fake_lesson_player.cpp"
