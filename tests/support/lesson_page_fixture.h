#pragma once

// What the lesson page's tests share: a page started over the lesson fixture with a player
// that records what it is told and reports what the test says.

#include "base/storage_service.h"
#include "lesson_page_new_state.h"
#include "tests/support/fake_lesson_player.h"
#include "tests/support/lesson_fixture.h"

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
