// The media player over real libmpv, headless (no video, no sound device), on the sample
// videos served over http.

#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "platform/wake_lock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/player_media.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

// Each test gets its own media server and, through makePlayer, its own player. Commands return
// before mpv has carried them out, so most checks poll with the QTRY macros, which run the event
// loop while they wait; the signal spies are set up before the command whose signals they count.
// After each test cleanup takes both down and waits for the libmpv instances to end, so none
// reaches into the next test.
class TstPlayer : public QObject
{
    Q_OBJECT

private:
    // Declared before the player, so that it is destroyed after it: a player may still be reading
    // from the server.
    std::unique_ptr<MediaServer> _media;
    std::unique_ptr<MediaPlayer> _player;

    // Replaces any player made earlier in the test. The pointer it returns is borrowed and dies
    // with the next call, with cleanup or with a reset of _player.
    MediaPlayer *makePlayer()
    {
        _player = std::make_unique<MediaPlayer>(MediaPlayer::Settings{false, false, false});
        return _player.get();
    }
    QString url(const QString &name) const { return _media->url(name); }
    QStringList urls(const QStringList &names) const
    {
        QStringList list;
        for (const QString &name : names)
            list.append(url(name));
        return list;
    }

    // One command of a page, written as "open lesson1.mp4 [paused]", "playlist a.mp4 b.mp4",
    // "jump 2", "seek 1500", "rate 2", "play" or "pause".
    void perform(MediaPlayer *p, const QString &step)
    {
        QStringList words = step.split(u' ');
        const QString verb = words.takeFirst();
        // The word is taken out wherever it stands, so it is not mistaken for a file: "playlist
        // a.mp4 b.mp4 paused" leaves two names.
        const bool paused = words.removeAll(QStringLiteral("paused")) > 0;
        // A failed check in these branches returns from this helper alone. The test is marked as
        // failed, but its caller runs on.
        if (verb == QLatin1String("open"))
            p->open(url(words.value(0)), !paused);
        else if (verb == QLatin1String("playlist"))
            p->openPlaylist(urls(words), 0, !paused);
        else if (verb == QLatin1String("jump"))
            QVERIFY(p->jump(words.value(0).toInt(), !paused));
        else if (verb == QLatin1String("seek"))
            p->seek(words.value(0).toLongLong());
        else if (verb == QLatin1String("rate"))
            p->setRate(words.value(0).toDouble());
        else if (verb == QLatin1String("play"))
            p->play();
        else if (verb == QLatin1String("pause"))
            p->pause();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void init()
    {
        REQUIRE_SAMPLE_MEDIA();
        // A new server for each test starts with an empty request log and no limit on its speed,
        // which several tests below change or count on.
        _media = std::make_unique<MediaServer>();
    }

    void cleanup()
    {
        // The player goes first, while its server still answers. Its hold on the screen must end
        // with it, so that count is compared at once, whereas the libmpv instances are waited for.
        _player.reset();
        _media.reset();
        QCOMPARE(WakeLock::instance().holders(), 0);
        // Every libmpv instance a test made ends on its worker, seconds later on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(MpvCore::instances(), 0, 20000);
    }

    void openPlaysAndReportsDuration()
    {
        MediaPlayer *p = makePlayer();
        QSignalSpy loaded(p, &MediaPlayer::mediaLoaded);
        QSignalSpy positions(p, &MediaPlayer::positionChanged);
        // Opened without a second argument, the player starts playing by itself.
        p->open(url("lesson1.mp4"));
        QTRY_COMPARE(loaded.count(), 1);
        // A single address counts as entry 0 of a playlist of one.
        QCOMPARE(loaded.first().first().toInt(), 0);
        QTRY_VERIFY(p->duration() > 0);
        // Our figure is the one mpv itself reports for the file.
        QCOMPARE(p->duration(), qint64(std::llround(p->mpvProperty("duration").toDouble() * 1000)));
        // The sample lasts about four seconds; the container may round that by a frame or so.
        QVERIFY(qAbs(p->duration() - 4000) <= 50);
        QTRY_VERIFY(p->isPlaying());
        QTRY_VERIFY(p->position() >= 500);
        QVERIFY(positions.count() >= 5); // a stream of positions, not a jump
        QVERIFY(p->position() <= p->duration());
        QCOMPARE(p->mpvProperty("path").toString(), url("lesson1.mp4"));
        QCOMPARE(p->currentIndex(), 0);
        QCOMPARE(p->rate(), 1.0);
        // Playing keeps the screen awake; a pause lets it sleep again.
        QCOMPARE(WakeLock::instance().holders(), 1);
        // The pause takes effect when mpv reports it, so it is polled for; the wake lock must have
        // been let go by the time isPlaying turns false.
        p->pause();
        QTRY_VERIFY(!p->isPlaying());
        QCOMPARE(WakeLock::instance().holders(), 0);
    }

    void pausedOpenDoesNotAdvance()
    {
        MediaPlayer *p = makePlayer();
        QSignalSpy playing(p, &MediaPlayer::playingChanged);
        // The second argument is whether to play. False still loads the file and fills the cache.
        p->open(url("lesson2.mp4"), false);
        QTRY_VERIFY(p->duration() > 0);
        QTRY_VERIFY(!p->isBuffering());
        // Enough of the file read to have played on: it stays at the start all the same.
        QTRY_VERIFY(p->buffered() > 400);
        QCOMPARE(p->position(), 0);
        QVERIFY(!p->isPlaying());
        QVERIFY(playing.isEmpty());
        // Asks mpv itself, so the player's own flag cannot hide an instance that is running.
        QCOMPARE(p->mpvProperty("pause").toBool(), true);
        QCOMPARE(WakeLock::instance().holders(), 0);

        p->play();
        QTRY_VERIFY(p->isPlaying());
        QTRY_VERIFY(p->position() >= 300);
    }

    void seekLandsNearTarget_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<QString>("file");
        // The rows differ in how far the open has come when the seek is given. The file column
        // names the entry that must be open at the end: entry 1 of the list is lesson2, entry 2 is
        // lesson3.
        QTest::newRow("once loaded") << "loaded" << qint64(1000) << "lesson1.mp4";
        QTest::newRow("once loaded, near the end") << "loaded" << qint64(2600) << "lesson1.mp4";
        QTest::newRow("with the open") << "open" << qint64(3200) << "lesson1.mp4";
        QTest::newRow("with the open, before the player is ready")
            << "unready" << qint64(1500) << "lesson1.mp4";
        QTest::newRow("right after openPlaylist") << "playlist" << qint64(2200) << "lesson2.mp4";
        QTest::newRow("after a jump to another entry") << "jump" << qint64(1800) << "lesson3.mp4";
    }
    void seekLandsNearTarget()
    {
        QFETCH(QString, when);
        QFETCH(qint64, target);
        QFETCH(QString, file);
        MediaPlayer *p = makePlayer();
        QSignalSpy loaded(p, &MediaPlayer::mediaLoaded);
        // All rows but "unready" wait here, so that row alone sends its open and seek before there
        // is an instance to take them.
        if (when != QLatin1String("unready"))
            QTRY_VERIFY(p->isReady());
        const QStringList list = urls({"lesson1.mp4", "lesson2.mp4", "lesson3.mp4"});
        if (when == QLatin1String("playlist")) {
            // Opened paused, as in all the rows, so the position stays where the seek puts it and
            // can be compared with the target.
            p->openPlaylist(list, 1, false);
        } else if (when == QLatin1String("jump")) {
            p->openPlaylist(list, 0, false);
            QTRY_COMPARE(loaded.count(), 1);
            QVERIFY(p->jump(2, false));
        } else {
            p->open(url(file), false);
            if (when == QLatin1String("loaded"))
                QTRY_COMPARE(loaded.count(), 1);
            else if (when == QLatin1String("unready"))
                QVERIFY(!p->isReady());
        }
        // Except in the "once loaded" rows, the file this seek is meant for has not reported
        // itself loaded, so the player has to keep the target until it does.
        p->seek(target);
        QTRY_VERIFY(qAbs(p->position() - target) <= 60);
        QTRY_VERIFY(!p->isBuffering());
        // Looked at again after buffering, since the position could match for a moment and then
        // move. For a target of 1000 anything from 940 to 1060 passes.
        QVERIFY(qAbs(p->position() - target) <= 60);
        QVERIFY(!p->isPlaying());
        QCOMPARE(p->mpvProperty("path").toString(), url(file));
    }

    void rateChangesSpeed_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("double") << 2.0;
        QTest::newRow("half") << 0.5;
    }
    void rateChangesSpeed()
    {
        QFETCH(double, rate);
        MediaPlayer *p = makePlayer();
        QSignalSpy rates(p, &MediaPlayer::rateChanged);
        p->open(url("lesson3.mp4"));
        // Given right after the open, before the file has loaded, and it must still hold once the
        // file plays.
        p->setRate(rate);
        QTRY_COMPARE(p->rate(), rate);
        QCOMPARE(rates.count(), 1);
        // The measurement starts when playback is under way, so that the time spent opening does
        // not lower the result.
        QTRY_VERIFY(p->position() >= 200);
        QElapsedTimer wall;
        wall.start();
        const qint64 from = p->position();
        QTRY_VERIFY(wall.elapsed() >= 1000);
        // Media time over wall time: 2000 ms played in 1000 ms is a speed of 2. The 30 percent
        // either way, 1.4 to 2.6 for double, allows for a busy machine and still tells the two
        // rates from normal speed.
        const double speed = double(p->position() - from) / double(wall.elapsed());
        QVERIFY2(speed > rate * 0.7 && speed < rate * 1.3, qPrintable(QString::number(speed)));
    }

    void playlistMovesOnAndJumps()
    {
        MediaPlayer *p = makePlayer();
        QSignalSpy loaded(p, &MediaPlayer::mediaLoaded);
        QSignalSpy completed(p, &MediaPlayer::completedChanged);
        p->openPlaylist({url("lesson1.mp4"), url("lesson2.mp4"), url("lesson3.mp4")}, 1);
        // At eight times the speed the entry ends within the wait below.
        p->setRate(8.0);
        QTRY_COMPARE(loaded.count(), 1);
        // The playlist was opened at entry 1, so the first load reported is that one and not entry
        // 0.
        QCOMPARE(loaded.at(0).first().toInt(), 1);
        QCOMPARE(p->mpvProperty("path").toString(), url("lesson2.mp4"));

        // At the end of entry 1 the playlist goes on to entry 2, still playing.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 8000);
        QCOMPARE(loaded.at(1).first().toInt(), 2);
        QCOMPARE(p->currentIndex(), 2);
        QCOMPARE(completed.count(), 2); // true at the end, false as the next one opens
        QCOMPARE(completed.at(0).first().toBool(), true);
        QTRY_VERIFY(p->isPlaying());
        QCOMPARE(p->mpvProperty("path").toString(), url("lesson3.mp4"));

        // A jump starts another entry from its start; one past the end is refused.
        QVERIFY(!p->jump(3));
        QVERIFY(!p->jump(-1));
        // Back to normal speed before the jump, or playback could run past the 2000 ms mark before
        // it is checked.
        p->setRate(1.0);
        QVERIFY(p->jump(0));
        QTRY_COMPARE(loaded.count(), 3);
        QCOMPARE(loaded.at(2).first().toInt(), 0);
        QCOMPARE(p->currentIndex(), 0);
        QTRY_VERIFY(p->isPlaying());
        QVERIFY(p->position() < 2000);
        QCOMPARE(p->mpvProperty("path").toString(), url("lesson1.mp4"));
        // Opening at entry 1 asks for that file first; the entry before it is not fetched on the
        // way.
        QCOMPARE(_media->requestedFiles().first(), QStringLiteral("lesson2.mp4"));
        QVERIFY(_media->requestedFiles().contains(QStringLiteral("lesson3.mp4")));
    }

    void completionReportedOnceAtTheDuration_data()
    {
        QTest::addColumn<int>("mode");
        // A negative mode selects open() with a single address; any other value is cast to a
        // playlist mode.
        QTest::newRow("single address") << -1;
        QTest::newRow("last entry of a playlist") << int(MediaPlayer::PlaylistMode::None);
    }
    void completionReportedOnceAtTheDuration()
    {
        QFETCH(int, mode);
        MediaPlayer *p = makePlayer();
        QSignalSpy completed(p, &MediaPlayer::completedChanged);
        QSignalSpy positions(p, &MediaPlayer::positionChanged);
        if (mode < 0) {
            p->open(url("placeholder.mp4"));
        } else {
            // The mode is set before the playlist is opened, and the short file is its last entry,
            // so there is nothing to move on to.
            p->setPlaylistMode(MediaPlayer::PlaylistMode(mode));
            p->openPlaylist({url("lesson1.mp4"), url("placeholder.mp4")}, 1);
        }
        p->setRate(4.0);
        QTRY_COMPARE(completed.count(), 1);
        QCOMPARE(completed.first().first().toBool(), true);
        QVERIFY(p->isCompleted());
        QVERIFY(p->duration() > 0);
        // At the end the position is set to the duration exactly, where the time of the last frame
        // would fall a little short. A progress bar can therefore reach its end.
        QCOMPARE(p->position(), p->duration());
        QCOMPARE(positions.last().first().toLongLong(), p->duration());
        QTRY_VERIFY(!p->isPlaying());
        // It stays at the end: no second report, no position after the end.
        const int positionsAtEnd = positions.count();
        // Long enough for a stray report to show: at four times the speed, 400 ms would be 1600 ms
        // of the file.
        QTest::qWait(400);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(positions.count(), positionsAtEnd);
        QCOMPARE(p->position(), p->duration());
        QCOMPARE(p->currentIndex(), mode < 0 ? 0 : 1);

        // Play after the end plays again from the start.
        p->setRate(1.0);
        p->play();
        QTRY_VERIFY(!p->isCompleted());
        QTRY_VERIFY(p->isPlaying());
        QTRY_VERIFY(p->position() > 0 && p->position() < 1500);
    }

    void loopModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("indexAfterEnd");
        // Both rows start at entry 1, the last of two, so going back to the first entry and
        // repeating the same one give different indexes.
        QTest::newRow("loop: back to the first entry") << int(MediaPlayer::PlaylistMode::Loop) << 0;
        QTest::newRow("single: the same entry again") << int(MediaPlayer::PlaylistMode::Single) << 1;
    }
    void loopModes()
    {
        QFETCH(int, mode);
        QFETCH(int, indexAfterEnd);
        MediaPlayer *p = makePlayer();
        p->setPlaylistMode(MediaPlayer::PlaylistMode(mode));
        p->openPlaylist({url("lesson1.mp4"), url("placeholder.mp4")}, 1);
        p->setRate(4.0);
        // The two waits prove a return to the start: the position is first seen at 1000 or more
        // and then below 900, which forward playback cannot do.
        QTRY_VERIFY(p->position() >= 1000);
        // Past the end of the 2-second entry.
        QTRY_VERIFY_WITH_TIMEOUT(p->position() < 900, 5000);
        QCOMPARE(p->currentIndex(), indexAfterEnd);
        QTRY_VERIFY(p->isPlaying());
    }

    void ownerMovesWhenToldOfTheEnd_data()
    {
        QTest::addColumn<QString>("step"); // what the owner does on completedChanged(true)
        QTest::addColumn<int>("indexAfter");
        QTest::addColumn<QList<int>>("loads");
        // The last column lists the index of each load reported. A jump to the current entry loads
        // it again, {0, 0}, while a seek or play continues in the file already open, {0}.
        QTest::newRow("nothing: the playlist moves on") << QString() << 1 << QList<int>{0, 1};
        QTest::newRow("jump to the next entry") << "jump 1" << 1 << QList<int>{0, 1};
        QTest::newRow("jump two on") << "jump 2" << 2 << QList<int>{0, 2};
        QTest::newRow("the same entry again") << "jump 0" << 0 << QList<int>{0, 0};
        QTest::newRow("seek back in it") << "seek 500" << 0 << QList<int>{0};
        QTest::newRow("play it again") << "play" << 0 << QList<int>{0};
        QTest::newRow("release") << "release" << 0 << QList<int>{0};
    }
    void ownerMovesWhenToldOfTheEnd()
    {
        QFETCH(QString, step);
        QFETCH(int, indexAfter);
        QFETCH(QList<int>, loads);
        MediaPlayer *p = makePlayer();
        QSignalSpy loaded(p, &MediaPlayer::mediaLoaded);
        int ends = 0;
        QList<qint64> positionsAfterEnd;
        // Positions are kept from the first end onwards; the seek row looks through them later.
        connect(p, &MediaPlayer::positionChanged, p, [&](qint64 position) {
            if (ends > 0)
                positionsAfterEnd.append(position);
        });
        // The owner acts inside the signal itself, while the player is still reporting the end.
        // The order of the conditions matters: a false report is not counted, each true one is,
        // and only the first of those runs the step, so a second end cannot start it again.
        connect(p, &MediaPlayer::completedChanged, p, [&](bool completed) {
            if (!completed || ends++ > 0 || step.isEmpty())
                return;
            if (step == QLatin1String("release"))
                p->release();
            else
                perform(p, step);
        });
        p->openPlaylist(urls({"lesson1.mp4", "lesson2.mp4", "lesson3.mp4"}), 0, true);
        p->setRate(4.0);
        QTRY_COMPARE(ends, 1);
        // Waits for the expected number of loads; the full list is compared after a pause, so that
        // an extra load arriving late is caught as well.
        QTRY_COMPARE(loaded.count(), loads.size());
        QTest::qWait(300); // no move of the layer's own follows
        QList<int> seen;
        for (const auto &args : loaded)
            seen.append(args.first().toInt());
        QCOMPARE(seen, loads);
        QCOMPARE(p->currentIndex(), indexAfter);
        // A released player has no instance left to ask for its path.
        if (step == QLatin1String("release"))
            return;
        QCOMPARE(p->mpvProperty("path").toString(), p->playlist().at(indexAfter));
        // Back near 500 ms rather than at the end. At four times the speed it may play on from
        // there, past any mark a busy machine would read it at: what it reported is looked at.
        if (step.startsWith(QLatin1String("seek"))) {
            // The lower bound is the 500 of the seek less the 60 ms allowed for seeks elsewhere in
            // this file.
            const auto nearTheSeek = [&] {
                return std::any_of(positionsAfterEnd.begin(), positionsAfterEnd.end(),
                                   [](qint64 position) { return position >= 440 && position < 1500; });
            };
            QTRY_VERIFY2(nearTheSeek(), qPrintable(QStringLiteral("at %1 ms, %2")
                                                       .arg(p->position())
                                                       .arg(p->isPlaying() ? "playing" : "paused")));
        }
        if (step == QLatin1String("play"))
            QTRY_VERIFY(p->isPlaying() && p->position() < 1500);
    }

    void bufferedPositionGrows()
    {
        // The file arrives in parts, each let through once the player has reported what the
        // one before gave it: a quarter, half, then the rest. libmpv reports the cache only now
        // and then, so with the whole file let through at once its first report may come at
        // the end. Opening takes seconds on a busy machine.
        const QByteArray file = _media->file(QStringLiteral("lesson1_hd.mp4"));
        // The server may send the first quarter of the bytes and then holds the rest back until
        // the gate is opened further.
        FileGate gate(file.size() / 4);
        _media->gate = &gate;
        MediaPlayer *p = makePlayer();
        QSignalSpy buffered(p, &MediaPlayer::bufferedChanged);
        // Opened paused, so what the buffer gains comes from reading and not from playback moving
        // on.
        p->open(url("lesson1_hd.mp4"), false);
        QTRY_VERIFY_WITH_TIMEOUT(p->duration() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(p->buffered() > 0, 20000);
        const qint64 quarter = p->buffered();
        // The limits are loose, half the duration for a quarter of the bytes and three quarters
        // for half of them, because the bytes of a video are not spread evenly over its time.
        QVERIFY2(quarter < p->duration() / 2, qPrintable(QString::number(quarter)));
        gate.open(file.size() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(p->buffered() > quarter, 20000);
        const qint64 half = p->buffered();
        QVERIFY2(half < p->duration() * 3 / 4, qPrintable(QString::number(half)));
        gate.openAll();
        QTRY_VERIFY_WITH_TIMEOUT(p->buffered() >= p->duration() - 100, 20000);
        QList<qint64> values;
        for (const auto &args : buffered) {
            // Zero is what the player reports while nothing has been read, so it is left out of
            // the order check.
            if (args.first().toLongLong() > 0)
                values.append(args.first().toLongLong());
        }
        // At least one report for each of the three parts.
        QVERIFY2(values.size() >= 3, qPrintable(QString::number(values.size())));
        // Equal neighbours are allowed; a buffer that shrinks while the player stands still is
        // not.
        for (int i = 1; i < values.size(); ++i)
            QVERIFY(values.at(i) >= values.at(i - 1));
    }

    void leanPlayerReadsLittleAheadUntilLifted()
    {
        // A paused player kept ready for later holds about two seconds of its file and decodes
        // on one thread; lifted, it reads ahead like any other once it plays.
        MediaPlayer *p = makePlayer();
        // Set before the open, so the limits hold from the first byte read.
        p->setLean(true);
        p->open(url("bench_720p25.mp4"), false);
        // The sample has to be much longer than the limit below, or a player reading the whole
        // file would pass as well.
        QTRY_VERIFY(p->duration() >= 10000);
        QTRY_VERIFY(p->buffered() > 0);
        // Until the demuxer has read all that it may ahead.
        QTRY_VERIFY(p->mpvProperty("demuxer-cache-idle").toBool());
        QCOMPARE(p->mpvProperty("vd-lavc-threads").toLongLong(), 1);
        // The bound is above the two seconds aimed at, because the demuxer reads in whole packets
        // and may overshoot.
        QVERIFY2(p->buffered() <= 3500, qPrintable(QString::number(p->buffered())));
        QVERIFY(!p->isPlaying());

        QSignalSpy lean(p, &MediaPlayer::leanChanged);
        p->setLean(false);
        QCOMPARE(lean.count(), 1);
        // Lifting must put each of these options back to mpv's own default. The default is read
        // from mpv, so the test does not depend on the figures of one build.
        for (const char *option : {"vd-lavc-threads", "demuxer-readahead-secs", "cache-secs",
                                   "demuxer-max-bytes", "demuxer-max-back-bytes"}) {
            const QString name = QLatin1String(option);
            QTRY_COMPARE(p->mpvProperty(name),
                         p->mpvProperty(QStringLiteral("option-info/%1/default-value").arg(name)));
        }
        // Once it plays, it reads on to the end long before it gets there.
        p->play();
        QTRY_VERIFY(p->buffered() >= p->duration() - 200);
        // Still in the first half with the file buffered to its end, so the cache ran ahead of
        // playback.
        QVERIFY2(p->position() < p->duration() / 2, qPrintable(QString::number(p->position())));
    }

    void playersWithSoundOpenTogether()
    {
        // A page opening several players with sound at once, on a machine with no sound server
        // or device: each finds an output that can fail cleanly, and they play.
        auto owner = std::make_unique<QObject>();
        QList<MediaPlayer *> players;
        for (int i = 0; i < 5; ++i) {
            // Made with new and given to the owner, since makePlayer keeps one player at a time.
            // The second setting is the one that turns sound on.
            auto *p = new MediaPlayer(MediaPlayer::Settings{false, true, false}, owner.get());
            // The first player plays in full while the other four are lean and paused, as on a
            // page where one video is in use.
            p->setLean(i > 0);
            p->open(url(i % 2 ? "lesson1.mp4" : "lesson2.mp4"), i == 0);
            players.append(p);
        }
        // Five start-ups with sound take seconds on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(players.first()->position() >= 300, 20000);
        for (MediaPlayer *p : players) {
            QTRY_VERIFY_WITH_TIMEOUT(p->duration() > 0, 20000);
            // mpv gives this option as a list of maps, one for each output, each with its name.
            const QVariantList outputs = p->mpvProperty("ao").toList();
            QStringList names;
            for (const QVariant &output : outputs)
                names.append(output.toMap().value(QStringLiteral("name")).toString());
            // mpv tries the outputs from left to right. The null output comes last and needs no
            // device, so a machine without sound still ends up with one that opens.
            QCOMPARE(names, QStringList({"pipewire", "pulse", "alsa", "null"}));
        }
        // Deletes all five players, so that cleanup can see their instances end.
        owner.reset();
    }

    void errorsAreReported_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("reachesMpv");
        // The first three addresses are markers the test replaces, because the ports are known
        // only once it runs. The last column is false where the player must refuse the address
        // before mpv sees it.
        QTest::newRow("nothing listening") << QStringLiteral("unreachable") << true;
        QTest::newRow("not found") << QStringLiteral("missing") << true;
        QTest::newRow("not a video") << QStringLiteral("text") << true;
        QTest::newRow("local file") << QStringLiteral("file:///etc/hostname") << false;
        QTest::newRow("generated source") << QStringLiteral("av://lavfi:testsrc") << false;
        QTest::newRow("mpv's own scheme") << QStringLiteral("edl://%0%") << false;
        QTest::newRow("no address") << QString() << false;
    }
    void errorsAreReported()
    {
        QFETCH(QString, address);
        QFETCH(bool, reachesMpv);
        if (address == QLatin1String("unreachable")) {
            // Listening picks a free port. The server closes at the end of this block, after its
            // port was read, so a connection to that port is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            address = QStringLiteral("http://127.0.0.1:%1/media/lesson1.mp4").arg(closed.serverPort());
        } else if (address == QLatin1String("missing")) {
            address = url("nothing-here.mp4");
        } else if (address == QLatin1String("text")) {
            _media->service().onPath(QStringLiteral("/text"),
                                     [](const FakeService::Request &, FakeService::Exchange &e) {
                                         // The request succeeds, but the body is not a media file,
                                         // so the error has to come from reading it and not from
                                         // HTTP.
                                         e.reply(200, QByteArray(5000, 'x'), "text/plain");
                                     });
            address = _media->service().baseUrl().toString() + QStringLiteral("/text");
        }
        MediaPlayer *p = makePlayer();
        QSignalSpy errors(p, &MediaPlayer::errorOccurred);
        p->open(address);
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
        QCOMPARE(p->errorString(), errors.first().first().toString());
        QVERIFY(!p->errorString().isEmpty());
        QTRY_VERIFY(!p->isPlaying());
        QCOMPARE(p->duration(), 0);
        // mpv has a path as soon as it is given a file, so an invalid one shows that the address
        // was stopped before that.
        if (!reachesMpv)
            QVERIFY(!p->mpvProperty("path").isValid());
        QTest::qWait(100);
        // One failed open gives one report, even when several steps fail in turn.
        QCOMPARE(errors.count(), 1);
        // The player still works after an error.
        p->open(url("placeholder.mp4"));
        QTRY_VERIFY(p->isPlaying());
        QTRY_VERIFY(p->position() > 0);
    }

    void laterOpenReplacesEarlier()
    {
        // Two opens in a row (paused one resolution, then playing the other): the second wins,
        // and a seek given with it lands in it.
        MediaPlayer *p = makePlayer();
        QSignalSpy loaded(p, &MediaPlayer::mediaLoaded);
        p->openPlaylist({url("lesson1.mp4"), url("lesson2.mp4")}, 1, false);
        p->openPlaylist({url("lesson1_hd.mp4"), url("lesson2_hd.mp4")}, 1, true);
        // Given before either playlist has loaded. It belongs to the later one and must not be
        // used up by the one it replaced.
        p->seek(2000);
        QTRY_VERIFY(p->isPlaying());
        QTRY_VERIFY(p->position() >= 2000);
        QCOMPARE(p->mpvProperty("path").toString(), url("lesson2_hd.mp4"));
        QCOMPARE(p->playlist().at(1), url("lesson2_hd.mp4"));
        // Only the last load is compared: the first playlist may or may not have got far enough to
        // report one.
        QCOMPARE(loaded.last().first().toInt(), 1);
    }

    void commandsBeforeReadyRunInOrder_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("position"); // -1: anywhere
        QTest::addColumn<double>("rate");
        QTest::addColumn<QStringList>("fetched"); // the only files asked for
        QTest::newRow("open, rate, pause")
            << QStringList{"open lesson1.mp4", "rate 2", "pause"} << 0 << "lesson1.mp4" << false << qint64(-1)
            << 2.0 << QStringList{"lesson1.mp4"};
        QTest::newRow("paused open, play")
            << QStringList{"open lesson2.mp4 paused", "play"} << 0 << "lesson2.mp4" << true << qint64(-1)
            << 1.0 << QStringList{"lesson2.mp4"};
        // The expected values follow the last command of each kind: the jump picks entry 2, the
        // seek applies to that entry, and lesson1 and lesson2 are not fetched at all.
        QTest::newRow("playlist, jump, seek")
            << QStringList{"playlist lesson1.mp4 lesson2.mp4 lesson3.mp4 paused", "jump 2 paused",
                           "seek 2500"}
            << 2 << "lesson3.mp4" << false << qint64(2500) << 1.0 << QStringList{"lesson3.mp4"};
        // The 2500 was meant for entry 0. The jump throws it away, so entry 1 stands at 0.
        QTest::newRow("a seek before a jump is dropped with its entry")
            << QStringList{"playlist lesson1.mp4 lesson2.mp4 paused", "seek 2500", "jump 1 paused"} << 1
            << "lesson2.mp4" << false << qint64(0) << 1.0 << QStringList{"lesson2.mp4"};
        // The rate belongs to the player and not to the file: the 0.5 set after the first open
        // still holds for the second.
        QTest::newRow("a later open wins")
            << QStringList{"open lesson1.mp4 paused", "rate 0.5", "open lesson2.mp4"} << 0 << "lesson2.mp4"
            << true << qint64(-1) << 0.5 << QStringList{"lesson2.mp4"};
    }
    void commandsBeforeReadyRunInOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, index);
        QFETCH(QString, file);
        QFETCH(bool, playing);
        QFETCH(qint64, position);
        QFETCH(double, rate);
        QFETCH(QStringList, fetched);
        MediaPlayer *p = makePlayer();
        QSignalSpy ready(p, &MediaPlayer::readyChanged);
        // No event loop runs between the steps, so the player cannot become ready halfway through
        // them.
        for (const QString &step : steps)
            perform(p, step);
        // All of it before libmpv's instance exists; the player's own state is there at once.
        QVERIFY(!p->isReady());
        // The index comes from the player's own bookkeeping and is right before mpv has done
        // anything, while playing is not claimed until it is real.
        QCOMPARE(p->currentIndex(), index);
        QVERIFY(!p->isPlaying());

        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(p->isReady());
        QTRY_COMPARE(p->mpvProperty("path").toString(), url(file));
        QTRY_VERIFY(p->duration() > 0);
        QTRY_VERIFY(!p->isBuffering());
        QTRY_COMPARE(p->isPlaying(), playing);
        QTRY_COMPARE(p->rate(), rate);
        // The position after a seek is reported after the load, like the rest.
        if (position >= 0)
            QTRY_VERIFY2(qAbs(p->position() - position) <= 60, qPrintable(QString::number(p->position())));
        QCOMPARE(p->currentIndex(), index);
        const QStringList asked = _media->requestedFiles();
        // Compared as sets, since one file may be asked for several times in ranges. An entry
        // passed over by a jump or a later open would show up here as an extra name.
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()), QSet<QString>(fetched.begin(), fetched.end()));
    }

    void releasedBeforeReady_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("released") << false;
        QTest::newRow("destroyed") << true;
    }
    void releasedBeforeReady()
    {
        QFETCH(bool, destroy);
        MediaPlayer *p = makePlayer();
        QSignalSpy released(p, &MediaPlayer::releasedChanged);
        QSignalSpy ready(p, &MediaPlayer::readyChanged);
        QSignalSpy playing(p, &MediaPlayer::playingChanged);
        // Three commands are left waiting for the instance, and ending the player has to discard
        // all of them.
        p->open(url("lesson1.mp4"));
        p->seek(1000);
        p->setRate(2.0);
        QVERIFY(!p->isReady());
        if (destroy) {
            // From here p points to nothing, which is why everything below that uses it is kept to
            // the released case.
            _player.reset();
        } else {
            p->release();
            QCOMPARE(released.count(), 1);
            QVERIFY(p->isReleased());
            QVERIFY(!p->isReady());
        }
        // The instance made meanwhile ends without having played anything.
        QTRY_COMPARE(MpvCore::instances(), 0);
        QTest::qWait(100);
        // No request at all: the queued open was dropped and not merely cut short.
        QCOMPARE(_media->service().requests().size(), 0);
        QCOMPARE(WakeLock::instance().holders(), 0);
        if (!destroy) {
            QCOMPARE(ready.count(), 0);
            QCOMPARE(playing.count(), 0);
            // A released player stays released. A new open starts nothing, and a jump returns
            // false.
            p->open(url("lesson2.mp4"));
            QVERIFY(!p->jump(0));
            QTest::qWait(100);
            QCOMPARE(_media->service().requests().size(), 0);
        }
    }

    void manyPlayersMadeAndEndedQuickly()
    {
        // As pages that make a player per item do when moved through fast: some are let go of
        // before their instance exists, some once they play, some with their owner.
        auto owner = std::make_unique<QObject>();
        for (int i = 0; i < 24; ++i) {
            auto *p = new MediaPlayer(MediaPlayer::Settings{false, false, false}, owner.get());
            // The players alternate between two files, and every third one is opened paused.
            p->open(url(i % 2 ? "lesson1.mp4" : "placeholder.mp4"), i % 3 != 0);
            p->seek(200);
            // Six players go each way: released but still owned, deleted at once, deleted after
            // they have played, and left for the owner.
            switch (i % 4) {
            case 0:
                p->release();
                break;
            case 1:
                // Deleting a child takes it off its owner's list, so the owner does not delete it
                // again.
                delete p;
                break;
            case 2:
                QTRY_VERIFY(p->isReady());
                // The paused ones among these get here by the seek alone.
                QTRY_VERIFY(p->position() >= 200);
                delete p;
                break;
            default:
                break; // left to the owner
            }
        }
        // Some instances must still be there, so that deleting the owner has something to end.
        QTRY_VERIFY(MpvCore::instances() > 0);
        owner.reset();
        QTRY_COMPARE_WITH_TIMEOUT(MpvCore::instances(), 0, 10000);
        QCOMPARE(WakeLock::instance().holders(), 0);
    }

    void releaseIsHarmless_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while playing") << QStringLiteral("playing");
        QTest::newRow("while opening") << QStringLiteral("opening");
        QTest::newRow("with a seek waiting for the file") << QStringLiteral("pending seek");
        QTest::newRow("with a delayed seek on a timer") << QStringLiteral("delayed seek");
        QTest::newRow("never opened") << QStringLiteral("idle");
    }
    void releaseIsHarmless()
    {
        QFETCH(QString, when);
        // Time for delayed calls moves only when the test advances this clock, so the page's
        // timers cannot fire before the release.
        ManualScheduler clock;
        QObject page;
        MediaPlayer *p = makePlayer();
        QSignalSpy released(p, &MediaPlayer::releasedChanged);
        if (when == QLatin1String("playing")) {
            p->open(url("lesson1.mp4"));
            QTRY_VERIFY(p->isPlaying());
            QTRY_VERIFY(p->position() > 0);
        } else if (when == QLatin1String("opening")) {
            // The server is slowed to 20000 bytes a second, so the release comes while the file is
            // still being opened.
            _media->bytesPerSecond = 20000;
            p->open(url("lesson1_hd.mp4"));
        } else if (when == QLatin1String("pending seek")) {
            _media->bytesPerSecond = 20000;
            p->open(url("lesson1_hd.mp4"));
            p->seek(2500);
        } else if (when == QLatin1String("delayed seek")) {
            p->open(url("lesson1.mp4"));
            QTRY_VERIFY(p->isPlaying());
            // A page's "seek 1.2 seconds later", the page outliving the player.
            QPointer<MediaPlayer> guarded(p);
            // This call uses the bare pointer. It fires at the first advance below, when the
            // player has been released but not yet destroyed; the guarded one 100 ms later checks
            // first.
            Scheduler::instance().after(&page, 1200ms, [p] { p->seek(2000); });
            Scheduler::instance().after(&page, 1300ms, [guarded] {
                if (guarded)
                    guarded->seek(1000);
            });
        }
        p->release();
        // The second call must do nothing, and the single released signal counted next confirms
        // it.
        p->release();
        QCOMPARE(released.count(), 1);
        QVERIFY(p->isReleased());
        QVERIFY(!p->isPlaying());
        QCOMPARE(WakeLock::instance().holders(), 0);
        // Everything after the release is ignored.
        p->play();
        p->seek(1000);
        p->setRate(2.0);
        QVERIFY(!p->jump(0));
        p->open(url("lesson2.mp4"));
        // Passes both delayed seeks, at 1200 and 1300 ms, which now reach a released player.
        clock.advance(2000ms);
        QTest::qWait(200);
        QVERIFY(!p->isPlaying());
        QVERIFY(!p->mpvProperty("path").isValid());
        _player.reset(); // the destructor releases once more
        // The page outlives the player here, so the clock is moved once more to show that nothing
        // waits for the one destroyed.
        clock.advance(2000ms);
    }

    void playerDiesWithOwnerWhileOpening()
    {
        // A page closed while its player is still opening: nothing of it may fire afterwards.
        _media->bytesPerSecond = 50000;
        // A bare owner stands for the page. Deleting it deletes the player as its child, with no
        // release called first.
        auto *owner = new QObject;
        auto *p = new MediaPlayer(MediaPlayer::Settings{false, false, false}, owner);
        p->open(url("lesson1_hd.mp4"));
        p->seek(1000);
        // Waits until the server has been asked, so that the deletion falls in the middle of the
        // download and not before it.
        QTRY_VERIFY(!_media->service().requests().isEmpty()); // the file is on its way
        delete owner;
        // Once its instance has ended, nothing of it is left to fire.
        QTRY_COMPARE(MpvCore::instances(), 0);
        QCOMPARE(WakeLock::instance().holders(), 0);
    }

    void onlyHttpAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http") << "http://127.0.0.1:17811/media/a.mp4" << true;
        QTest::newRow("https") << "https://cdn.example.org/v/1.mp4?x=1" << true;
        // Schemes are compared without regard to case, as URLs require.
        QTest::newRow("upper-case scheme") << "HTTPS://cdn.example.org/a.mp4" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("lavfi") << "av://lavfi:sine" << false;
        // An address is judged by its own scheme: an http address inside an edl one does not let
        // it through, since mpv would open the file part too.
        QTest::newRow("edl") << "edl://http://a/b;file:///c" << false;
        QTest::newRow("ytdl") << "ytdl://x" << false;
        // Without a scheme or without a host there is no server to ask, so both of these are
        // refused, and so is the empty address.
        QTest::newRow("relative") << "/media/a.mp4" << false;
        QTest::newRow("no host") << "http:///a.mp4" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyHttpAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(MediaPlayer::isAllowedUrl(url), allowed);
    }
};

// The players run without video here, so a core application is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(TstPlayer)
#include "tst_player.moc"
