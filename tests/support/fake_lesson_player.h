#pragma once

#include "pages/video/lesson_player.h"

#include <QStringList>

// A lesson player that records what it is told and reports what the test says.
class FakeLessonPlayer : public LessonPlayer
{
    Q_OBJECT
public:
    using LessonPlayer::LessonPlayer;

    void setPlaylistModeNone() override;
    void openPlaylist(const QStringList &urls, int startIndex) override;
    void jump(int index) override;
    void play() override;
    void pause() override;
    void seek(qint64 positionMs) override;
    void setRate(double rate) override;
    bool isPlaying() const override { return playing; }
    qint64 position() const override { return positionMs; }
    qint64 duration() const override { return durationMs; }

    // Reports as libmpv would.
    void reportPlaying(bool value);
    void reportEnd();

    QStringList log;
    QStringList playlist;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
};
