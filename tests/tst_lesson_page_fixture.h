#pragma once

// What the lesson page's tests share: a player that records what it is told and reports what
// the test says, and a page started over the lesson fixture with it.

#include "base/storage_service.h"
#include "lesson_page_new_state.h"
#include "lesson_player.h"
#include "tests/tst_lesson_fixture.h"

#include <QStringList>

class FakeLessonPlayer : public LessonPlayer
{
    Q_OBJECT
public:
    using LessonPlayer::LessonPlayer;

    void setPlaylistModeNone() override { log << QStringLiteral("mode none"); }
    void openPlaylist(const QStringList &urls, int startIndex) override
    {
        playlist = urls;
        log << QStringLiteral("open %1").arg(startIndex);
    }
    void jump(int index) override { log << QStringLiteral("jump %1").arg(index); }
    void play() override { log << QStringLiteral("play"); }
    void pause() override { log << QStringLiteral("pause"); }
    void seek(qint64 positionMs) override { log << QStringLiteral("seek %1").arg(positionMs); }
    void setRate(double rate) override { log << QStringLiteral("rate %1").arg(rate); }
    bool isPlaying() const override { return playing; }
    qint64 position() const override { return positionMs; }
    qint64 duration() const override { return durationMs; }

    // Reports as libmpv would.
    void reportPlaying(bool value)
    {
        playing = value;
        emit playingChanged(value);
    }
    void reportEnd() { emit completedChanged(true); }

    QStringList log;
    QStringList playlist;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
};

// A lesson page over the fixture lesson, its player a FakeLessonPlayer.
struct PageWorld : LessonWorld
{
    explicit PageWorld(SignInService &service) : LessonWorld(service)
    {
        LessonPageNewState::setPlayerFactory([this](QObject *parent) {
            player = new FakeLessonPlayer(parent);
            return player;
        });
        StorageService::sp().setInt(QStringLiteral("loginId"), 77);
    }
    ~PageWorld()
    {
        page.reset();
        LessonPageNewState::setPlayerFactory({});
    }

    // Makes and starts the page; true once its lesson has loaded and the playlist is open.
    bool open(qint64 lessonId = 35)
    {
        page = std::make_unique<LessonPageNewState>();
        page->setLessonId(lessonId);
        page->start();
        clock.advance(LessonNewProvider::loadDelay);
        const bool ok = QTest::qWaitFor([this] { return player && !player->playlist.isEmpty(); }, 5000);
        settleNotifications();
        return ok;
    }

    std::unique_ptr<LessonPageNewState> page;
    FakeLessonPlayer *player = nullptr;
};
