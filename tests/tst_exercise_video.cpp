// The exercise-video dialog's player, headless on the sample videos served over http: the
// chosen video in the chosen resolution, the switch and its later seek, the playlist moving
// on, the speeds, the control bar's hiding on the manual clock, and closing at any moment.
#include "exercise_video_state.h"
#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/player_media.h"
#include "utils/event_bus.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

// Two clocks are at work in these tests. The videos play in real time and are waited for by
// polling, while the state's own delays, such as the later seek and the hiding bar, move only when
// the manual clock is advanced.
class TstExerciseVideo : public QObject
{
    Q_OBJECT

    std::unique_ptr<MediaServer> _media;
    // Must exist before open() creates the state, whose timers run on it.
    std::unique_ptr<ManualScheduler> _clock;
    std::unique_ptr<ExerciseVideoState> _video;

    // Runs parallel to sd(): the same index is the same lesson in the other resolution, which is
    // what lets a switch keep its entry.
    QStringList hd() const
    {
        return {_media->url("lesson1_hd.mp4"), _media->url("lesson2_hd.mp4"), _media->url("lesson3_hd.mp4")};
    }
    QStringList sd() const
    {
        return {_media->url("lesson1.mp4"), _media->url("lesson2.mp4"), _media->url("lesson3.mp4")};
    }

    // Opens the dialog's state as the view does, with its fields given first.
    ExerciseVideoState *open(int startIndex, bool isHD)
    {
        _video = std::make_unique<ExerciseVideoState>();
        _video->setProperty("hdUrls", hd());
        _video->setProperty("sdUrls", sd());
        _video->setProperty("startIndex", startIndex);
        _video->setProperty("isHD", isHD);
        // Comes last, because the lists, the start index and the resolution must be set before
        // playback opens.
        _video->start();
        // The caller only borrows the pointer; _video owns the state until cleanup() or a reset.
        return _video.get();
    }
    // Asks the player core for the file it has open, so the tests see what really plays and not
    // what the state believes.
    static QString path(const ExerciseVideoState *video)
    {
        return video->player()->mpvProperty("path").toString();
    }
    // Waits up to ten real seconds. The path is part of the condition because after a switch the
    // playing flag and position could still belong to the file before.
    static bool playsFrom(const ExerciseVideoState *video, const QString &url, qint64 atLeastMs)
    {
        return QTest::qWaitFor(
            [&] {
                return path(video) == url && video->player()->isPlaying() && video->position() >= atLeastMs;
            },
            10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        MediaPlayer::setDefaultSettings(MediaPlayer::Settings{false, false, true});
    }
    void init()
    {
        REQUIRE_SAMPLE_MEDIA();
        _media = std::make_unique<MediaServer>();
        _clock = std::make_unique<ManualScheduler>();
    }
    void cleanup()
    {
        // The state goes first, and the wait lets every player core end before the clock and the
        // server it may still read from are taken away.
        _video.reset();
        QTRY_COMPARE(MpvCore::instances(), 0);
        _clock.reset();
        _media.reset();
    }

    void opensTheChosenVideo_data()
    {
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<bool>("isHD");
        QTest::addColumn<QString>("file");
        QTest::newRow("third HD") << 2 << true << "lesson3_hd.mp4";
        QTest::newRow("second SD") << 1 << false << "lesson2.mp4";
        // Index 5 in a list of three is brought back to the last entry.
        QTest::newRow("past the end") << 5 << true << "lesson3_hd.mp4";
        QTest::newRow("not found") << -1 << false << "lesson1.mp4";
    }
    void opensTheChosenVideo()
    {
        QFETCH(int, startIndex);
        QFETCH(bool, isHD);
        QFETCH(QString, file);
        ExerciseVideoState *video = open(startIndex, isHD);
        QVERIFY(playsFrom(video, _media->url(file), 0));
        QCOMPARE(video->hd(), isHD);
        QCOMPARE(video->speedText(), QStringLiteral("1.0x"));
        // Its own player: hardware decoding stays off whatever the default says.
        QCOMPARE(video->player()->mpvProperty("hwdec").toString(), QStringLiteral("no"));
        // The length is known only some time after the file has opened, so it is polled before the
        // slider's range is compared with it.
        QTRY_VERIFY(video->duration() > 3000);
        QCOMPARE(video->sliderMaximum(), double(video->duration()));
    }

    // The other resolution plays the same entry, and 1.5 s later goes back to where it was.
    void switchesResolution()
    {
        ExerciseVideoState *video = open(2, true);
        // Playing at least 2.5 s in keeps the old position clearly apart from the new file's
        // beginning.
        QVERIFY(playsFrom(video, _media->url("lesson3_hd.mp4"), 2500));
        video->tapResolution();
        // Read before the event loop runs again, while the state still holds the old file's
        // position.
        const qint64 taken = video->position();
        QVERIFY(!video->hd());
        QVERIFY(playsFrom(video, _media->url("lesson3.mp4"), 0));
        // Shows that the new file began from its start. Being more than a second behind also
        // leaves room for real playback to go on during the next check without reaching the old
        // position by itself.
        QTRY_VERIFY(video->player()->position() < taken - 1000);
        // One millisecond short of the 1.5 s, so nothing may have moved yet; the next single
        // millisecond makes the seek due.
        _clock->advance(1499ms);
        QVERIFY(video->player()->position() < taken);
        _clock->advance(1ms);
        QTRY_VERIFY(video->player()->position() >= taken);
        QCOMPARE(path(video), _media->url("lesson3.mp4"));

        video->tapResolution();
        QVERIFY(video->hd());
        QVERIFY(playsFrom(video, _media->url("lesson3_hd.mp4"), 0));
    }

    // The list goes on after the chosen video; a switch then goes back to the chosen one.
    void playsOnAndSwitchesBackToTheChosenVideo()
    {
        ExerciseVideoState *video = open(1, false);
        QVERIFY(playsFrom(video, _media->url("lesson2.mp4"), 0));
        // Waits for the whole second video to play out in real time, hence the longer limit.
        QTRY_COMPARE_WITH_TIMEOUT(path(video), _media->url("lesson3.mp4"), 10000);
        QTRY_VERIFY(video->player()->isPlaying());
        // The third video is playing by now, but the expected file is the second one: the switch
        // goes by the index chosen at opening.
        video->changeHDSD();
        QVERIFY(playsFrom(video, _media->url("lesson2_hd.mp4"), 0));
    }

    void speedAndLongPress()
    {
        ExerciseVideoState *video = open(0, true);
        QVERIFY(playsFrom(video, _media->url("lesson1_hd.mp4"), 0));
        QStringList texts;
        QList<double> rates;
        // Four taps go once round the speeds, from 1.0 through 1.25, 1.5 and 0.75 back to 1.0.
        for (int i = 0; i < 4; ++i) {
            video->tapSpeed();
            texts << video->speedText();
            // The state's speed changes at the tap, while the player takes it over a little later.
            QTRY_COMPARE(video->player()->rate(), video->speed());
            rates << video->player()->rate();
        }
        QCOMPARE(texts, (QStringList{"1.25x", "1.5x", "0.75x", "1.0x"}));
        QCOMPARE(rates, (QList<double>{1.25, 1.5, 0.75, 1.0}));

        // Two taps lead to 1.5, so the end of the long press is seen to restore the chosen speed
        // and not the normal 1.0.
        video->tapSpeed();
        video->tapSpeed();
        video->longPressStarted();
        QVERIFY(video->isLongPress());
        QTRY_COMPARE(video->player()->rate(), 2.0);
        video->longPressEnded();
        QVERIFY(!video->isLongPress());
        QTRY_COMPARE(video->player()->rate(), 1.5);
    }

    // A move of the slider while paused seeks and plays.
    void slidingSeeksAndPlays()
    {
        ExerciseVideoState *video = open(0, true);
        QVERIFY(playsFrom(video, _media->url("lesson1_hd.mp4"), 0));
        // The slider needs the video's real length before a position of 2500 lies within its
        // range.
        QTRY_VERIFY(video->sliderMaximum() > 1);
        video->_togglePlayPause();
        QVERIFY(video->showCenterIcon());
        QTRY_VERIFY(!video->isPlaying());
        video->slide(2500.4);
        // The state shows the new position at once, with the fraction dropped, before the player
        // has carried out the seek.
        QCOMPARE(video->position(), qint64(2500));
        QTRY_VERIFY(video->isPlaying());
        QTRY_VERIFY(video->player()->position() >= 2500);
        video->burstEnded();
        QVERIFY(!video->showCenterIcon());
    }

    // Each step: "+N" moves the clock N ms, "tap", "speed", "resolution", "slide"; then whether
    // the bar shows.
    void controlBarHides_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        // One letter is expected for each step: still shown at 3999 ms, hidden at exactly 4000.
        QTest::newRow("4 s after opening") << QStringList{"+3999", "+1"} << "yn";
        QTest::newRow("a tap shows it for 4 s") << QStringList{"+4000", "tap", "+3999", "+1"} << "nyyn";
        // A bar hidden by a tap stays hidden; no timer left from before brings it back.
        QTest::newRow("a tap while shown hides it") << QStringList{"+1000", "tap", "+5000"} << "ynn";
        // The bar still shows 6999 ms after opening, because the tap at 3000 began a new 4 s.
        QTest::newRow("speed restarts the 4 s") << QStringList{"+3000", "speed", "+3999", "+1"} << "yyyn";
        QTest::newRow("resolution restarts the 4 s")
            << QStringList{"+3000", "resolution", "+3999", "+1"} << "yyyn";
        // The slide at 3000 ms leaves the first timer alone, so the bar goes at 4000 as if
        // untouched.
        QTest::newRow("the slider does not") << QStringList{"+3000", "slide", "+1000"} << "yyn";
        QTest::newRow("play and pause do not") << QStringList{"+3000", "playpause", "+1000"} << "yyn";
    }
    void controlBarHides()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        // Playback is not waited for, since the bar depends only on the manual clock and the calls
        // made.
        ExerciseVideoState *video = open(0, true);
        QString seen;
        for (const QString &step : steps) {
            if (step.startsWith(u'+'))
                _clock->advance(std::chrono::milliseconds(step.mid(1).toInt()));
            else if (step == QLatin1String("tap"))
                video->tap();
            else if (step == QLatin1String("speed"))
                video->tapSpeed();
            else if (step == QLatin1String("resolution"))
                video->tapResolution();
            else if (step == QLatin1String("slide"))
                video->slide(100);
            else if (step == QLatin1String("playpause"))
                video->_togglePlayPause();
            seen += video->showControls() ? u'y' : u'n';
        }
        QCOMPARE(seen, shown);
    }

    // Closing releases the player at once; a seek still due dies with the dialog.
    void closingReleasesThePlayer_data()
    {
        QTest::addColumn<bool>("switching");
        QTest::newRow("playing") << false;
        QTest::newRow("inside the seek's 1.5 s") << true;
    }
    void closingReleasesThePlayer()
    {
        QFETCH(bool, switching);
        ExerciseVideoState *video = open(1, true);
        QVERIFY(playsFrom(video, _media->url("lesson2_hd.mp4"), 500));
        if (switching) {
            video->changeHDSD();
            // Leaves the seek 800 ms short of being due when the dialog closes.
            _clock->advance(700ms);
        }
        // The guarded pointer turns null when the player is deleted, which tells released from
        // destroyed: after release() the object still exists, and it goes with the state.
        QPointer<MediaPlayer> player = video->player();
        video->release();
        QVERIFY(player->isReleased());
        QVERIFY(!player->isPlaying());
        _video.reset();
        QVERIFY(!player);
        // Passes the moment the seek was due. No timer may be left then, neither the seek's nor
        // the control bar's.
        _clock->advance(2s);
        QCOMPARE(_clock->activeTimers(), 0);
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    // Kept last: the bus hands its latest event to every later listener.
    void playOrPauseEventToggles()
    {
        ExerciseVideoState *video = open(0, true);
        QVERIFY(playsFrom(video, _media->url("lesson1_hd.mp4"), 0));
        EventBus::instance().fireNamed(QStringLiteral("playOrPause"));
        // The bus delivers from the event loop, so each toggle is waited for before the next event
        // is fired.
        QTRY_VERIFY(!video->player()->isPlaying());
        QVERIFY(video->showCenterIcon());
        EventBus::instance().fireNamed(QStringLiteral("playOrPause"));
        QTRY_VERIFY(video->player()->isPlaying());
    }
};

QTEST_GUILESS_MAIN(TstExerciseVideo)
#include "tst_exercise_video.moc"
