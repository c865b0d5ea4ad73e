#pragma once

// What the player tests of the earlier lesson pages share: libmpv itself with its outputs off,
// the sample clips served over http by the fake service, the earlier pages' world, small
// lessons of videos, exercises and quizzes, and a page opened on them with a page view that
// shows at once every page it is asked for.

#include "tests/support/lesson_provider_fixture.h"
#include "tests/support/player_media.h"

#include <memory>

class EarlierPageState;
class ExplanationPlayerState;

struct EarlierPlayerFixture
{
    SignInService service;
    std::unique_ptr<MediaServer> media;
    std::unique_ptr<EarlierWorld> world;
    // The most slots filled with a player at once since the last setUpWorld().
    int mostPlayers = 0;

    LessonProvider &holder() { return world->holder(); }

    // For initTestCase: why the sample clips cannot be played (empty when they can). Players
    // made from now on open no audio or video output.
    static QString setUpPlayers();
    // For init, and for cleanup once the page has gone.
    void setUpWorld();
    void tearDownWorld();

    // A video item playing `clip` of the served clips, with the chat on its own question.
    Json video(int id, const char *clip = "bench_720p25.mp4") const;
    // An exercise of one single-choice question with one explanation video.
    Json exercise(int id) const;
    Json activity(int id) const;
    // One item per letter: "V" a video of the long clip, "E" an exercise, "A" an activity.
    Json items(const QString &kinds) const;
    // Lesson 35 as one chapter of `items`.
    void serve(const Json &items);

    // Opens `page` on lesson 35; true once the lesson has arrived and its slots are made.
    bool openPage(EarlierPageState &page);
    // The explanation video of item 0's first question opened on `page`, its view made as its
    // QML makes it.
    std::unique_ptr<ExplanationPlayerState> openExplanation(EarlierPageState &page,
                                                            bool releasesOnRemoval = true);

    static void deferredDeletes();
};
