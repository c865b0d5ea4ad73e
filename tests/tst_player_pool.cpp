// The pool of players around the item on screen, on real libmpv (no video, no sound device)
// over the sample clips: which items have a player after each move, which players are kept,
// and that only the one shown plays.

#include "pages/earlier/player_pool.h"
#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "tests/support/player_media.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <memory>

// Runs a PlayerPool against a local MediaServer, with init() and cleanup() giving each test a
// fresh pair. Item lists come from short kind strings, and expected windows from strings of
// indexes. A test sets the items, calls initPlayers() for the arrival and managePlayers() for
// later moves, while follow() makes the chosen player play at a given rate. Checks on loading,
// playing and shutdown poll, because libmpv reports these some time after the call.
class TstPlayerPool : public QObject
{
    Q_OBJECT

    std::unique_ptr<MediaServer> _media;
    // Declared after the server, so that even without cleanup() the players are destroyed before
    // the server they read from.
    std::unique_ptr<PlayerPool> _pool;

    // "V" a video, "E" an exercise, "A" an activity.
    QList<PlayerPool::Item> items(const QString &kinds) const
    {
        QList<PlayerPool::Item> list;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const bool video = kinds.at(i) == u'V';
            // The three clips repeat along the list: item 0 gets lesson1.mp4, item 2 lesson3.mp4,
            // item 3 lesson1.mp4 again. Other kinds get no address.
            list.append(
                {video, video ? _media->url(QStringLiteral("lesson%1.mp4").arg(i % 3 + 1)) : QString()});
        }
        return list;
    }
    static QList<int> sorted(QList<int> list)
    {
        std::sort(list.begin(), list.end());
        return list;
    }
    static QList<int> numbers(const QString &text)
    {
        QList<int> list;
        // Skipping empty parts makes "" an empty list. Otherwise its one empty word would convert
        // to 0 and stand for item 0.
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
            list.append(word.toInt());
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SAMPLE_MEDIA();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        MediaPlayer::setDefaultSettings({false, false, false});
    }
    void init()
    {
        _media = std::make_unique<MediaServer>();
        _pool = std::make_unique<PlayerPool>();
    }
    void cleanup()
    {
        // The pool goes before the server. The count of instances is then polled down to zero, so
        // that no player of this test runs on into the next.
        _pool.reset();
        _media.reset();
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    void windowFollowsTheCurrentItem_data()
    {
        QTest::addColumn<QString>("kinds");
        // The current item on arrival, then after each move.
        QTest::addColumn<QString>("moves");
        // The items with a player after the arrival and after each move.
        QTest::addColumn<QStringList>("pools");
        QTest::newRow("eight videos, arrival") << "VVVVVVVV"
                                               << "0" << QStringList{"0 1 2"};
        // From item 0 the window reaches item 2. Item 1 is no video and its place isn't passed on
        // to the video at 4.
        QTest::newRow("videos between an exercise and a quiz") << "VEVAV"
                                                               << "0" << QStringList{"0 2"};
        QTest::newRow("step by step to 4")
            << "VVVVVVVV"
            << "0 1 2 3 4" << QStringList{"0 1 2", "0 1 2 3", "0 1 2 3 4", "1 2 3 4 5", "2 3 4 5 6"};
        // Moving from 0 to 7 leaves no item in common, so all players change. Moving on to 3 keeps
        // just the player of item 5.
        QTest::newRow("a jump to the end and back") << "VVVVVVVV"
                                                    << "0 7 3" << QStringList{"0 1 2", "5 6 7", "1 2 3 4 5"};
        QTest::newRow("back within two") << "VVVVVVVV"
                                         << "3 5 3" << QStringList{"1 2 3 4 5", "3 4 5 6 7", "1 2 3 4 5"};
        QTest::newRow("no videos") << "EAE"
                                   << "0 1 2" << QStringList{"", "", ""};
        // Item 2 lies within two of 0, 4 and 1, so one player must last through all the moves.
        QTest::newRow("exercises around a video") << "EEVEE"
                                                  << "0 4 1" << QStringList{"2", "2", "2"};
    }
    void windowFollowsTheCurrentItem()
    {
        QFETCH(QString, kinds);
        QFETCH(QString, moves);
        QFETCH(QStringList, pools);
        const QList<int> steps = numbers(moves);
        _pool->setItems(items(kinds));
        // QPointer turns null when its player is deleted, so a player that left the window can be
        // checked whether it is already gone or merely released.
        QHash<int, QPointer<MediaPlayer>> before;
        for (int step = 0; step < steps.size(); ++step) {
            const int current = steps.at(step);
            if (step == 0)
                _pool->initPlayers(current);
            else
                _pool->managePlayers(current);
            // The order of indexes() is not part of the check, hence the sorting.
            QCOMPARE(sorted(_pool->indexes()), numbers(pools.at(step)));
            QVERIFY(_pool->size() <= 2 * PlayerPool::reach + 1);
            // An item that keeps its place keeps its player; one that left has it released.
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (_pool->indexes().contains(it.key()))
                    QCOMPARE(_pool->player(it.key()), it.value().data());
                else
                    QVERIFY(!it.value() || it.value()->isReleased());
            }
            before.clear();
            for (int index : _pool->indexes())
                before.insert(index, _pool->player(index));
        }
        // Every player made was for a video item.
        for (int index : _pool->indexes())
            QCOMPARE(kinds.at(index), u'V');
        _pool->disposeAll();
        QCOMPARE(_pool->size(), 0);
        // The map still holds the players of the last step, which disposeAll() must have released
        // or deleted.
        for (const auto &player : std::as_const(before))
            QVERIFY(!player || player->isReleased());
    }

    void onlyTheShownPlayerPlays()
    {
        _pool->setItems(items(QStringLiteral("VVVV")));
        _pool->initPlayers(0);
        _pool->follow(0, 1.5);
        MediaPlayer *first = _pool->player(0);
        QTRY_VERIFY(first->isPlaying());
        QTRY_COMPARE(first->rate(), 1.5);
        QVERIFY(!first->isLean());
        for (int index : {1, 2}) {
            // A known duration shows the neighbour has loaded its clip, so its not playing isn't
            // just a matter of still opening.
            QTRY_VERIFY(_pool->player(index)->duration() > 0);
            QVERIFY(!_pool->player(index)->isPlaying());
            QVERIFY(_pool->player(index)->isLean());
        }
        // Playing on for half a second first lets the later checks tell a resumed clip from one
        // restarted at zero.
        QTRY_VERIFY(first->position() >= 500);

        // On to the next: it plays, the one left is paused where it was, and plays on from
        // there when it is shown again.
        _pool->managePlayers(1);
        _pool->follow(1, 1.0);
        QTRY_VERIFY(_pool->player(1)->isPlaying());
        // The pointer is still good here: item 0 is a neighbour of item 1, so its player stays in
        // the pool.
        QTRY_VERIFY(!first->isPlaying());
        QVERIFY(first->isLean());
        const qint64 left = first->position();
        QVERIFY(left >= 500);
        _pool->managePlayers(0);
        _pool->follow(0, 1.0);
        QTRY_VERIFY(first->isPlaying());
        QTRY_VERIFY(!_pool->player(1)->isPlaying());
        QVERIFY(first->position() >= left);
    }

    void aFailingPlayerIsNamedByItsItem()
    {
        _pool->setItems({{true, QStringLiteral("ftp://example.invalid/a.mp4")}});
        // Expected before the call that logs it; the test fails if the message never comes.
        QTest::ignoreMessage(
            QtDebugMsg, "Player 0 error: refused to open an address that is not http or https (entry 0)");
        // Debug output is on just around initPlayers(), so the refusal has to be logged within
        // that call.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        _pool->initPlayers(0);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        // The failed player keeps its place in the pool.
        QCOMPARE(_pool->indexes(), QList<int>{0});
    }

    void itemsOfALesson()
    {
        const Json list = Json::parse(
            R"([{"type": "video", "data": {"site_hd": "http://h/", "src": "a.mp4", "site": "http://s/"}},)"
            R"({"type": "exercise", "data": []}, {"type": "video", "data": {"src": "b.mp4"}},)"
            R"({"type": "activity"}])");
        const QList<PlayerPool::Item> items = PlayerPool::itemsOf(list);
        QCOMPARE(items.size(), 4);
        QVERIFY(items.at(0).video);
        // site_hd goes before src and wins over site; with neither, as in item 2, src stands
        // alone. An array as data, or no data, must do no harm for the other types.
        QCOMPARE(items.at(0).url, QStringLiteral("http://h/a.mp4"));
        QVERIFY(!items.at(1).video);
        QCOMPARE(items.at(2).url, QStringLiteral("b.mp4"));
        QVERIFY(!items.at(3).video);
    }
};

QTEST_GUILESS_MAIN(TstPlayerPool)
#include "tst_player_pool.moc"
