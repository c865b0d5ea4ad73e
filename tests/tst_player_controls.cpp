// The video view's own playback controls over a real player under a virtual X display: they
// drive the player, follow its position and hide while it plays.

#include "platform/media/media_player.h"
#include "platform/media/mpv_core.h"
#include "platform/media/video_controls_state.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/player_media.h"
#include "tests/support/view_fixture.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <clocale>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QByteArray pageQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core
Window {
    id: page
    width: 1280
    height: 720
    property MediaPlayer player: null
    VideoView {
        anchors.fill: parent
        player: page.player
        VideoControls {
            objectName: "controls"
            anchors.fill: parent
            player: page.player
        }
    }
}
)";

} // namespace

class TstPlayerControls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MediaServer> _media;
    std::unique_ptr<ViewFixture> _view;
    std::unique_ptr<MediaPlayer> _player;

    // The page above, its controls on a player playing (or paused on) a 4-second video.
    MediaPlayer *showPlaying(bool play = true)
    {
        _view = std::make_unique<ViewFixture>(pageQml);
        if (!_view->window)
            return nullptr;
        _player = std::make_unique<MediaPlayer>(MediaPlayer::Settings{true, false, false});
        _view->root()->setProperty("player", QVariant::fromValue(_player.get()));
        _player->open(_media->url("lesson1_hd.mp4"), play);
        return _player.get();
    }
    QQuickItem *find(const char *name) const { return _view->find(QLatin1String(name)); }
    QString timeText() const { return find("time")->property("text").toString(); }
    bool barShown() const { return find("controlsBar")->isVisible(); }
    // A point of the seek bar, `fraction` along it, in the window.
    QPoint onSeekBar(qreal fraction) const
    {
        QQuickItem *bar = find("seekBar");
        return bar->mapToScene(QPointF(bar->width() * fraction, bar->height() / 2)).toPoint();
    }

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void init()
    {
        if (QTest::currentTestFunction() != QLatin1String("formatsTime")) {
            REQUIRE_SAMPLE_MEDIA();
            _media = std::make_unique<MediaServer>();
        }
    }

    void cleanup()
    {
        _view.reset();
        _player.reset();
        _media.reset();
        QTRY_COMPARE(MpvCore::instances(), 0);
    }

    void formatsTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<bool>("withHours");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << false << "00:00";
        QTest::newRow("just under a second") << qint64(999) << false << "00:00";
        QTest::newRow("under a minute") << qint64(59999) << false << "00:59";
        QTest::newRow("a minute") << qint64(60000) << false << "01:00";
        QTest::newRow("under an hour") << qint64(3599999) << false << "59:59";
        QTest::newRow("hours shown, none yet") << qint64(65000) << true << "00:01:05";
        QTest::newRow("hours") << qint64(5025000) << true << "01:23:45";
        QTest::newRow("before the start") << qint64(-1500) << false << "00:00";
    }
    void formatsTime()
    {
        QFETCH(qint64, ms);
        QFETCH(bool, withHours);
        QFETCH(QString, text);
        QCOMPARE(VideoControlsState::formatTime(ms, withHours), text);
    }

    void playPauseAndSeek()
    {
        MediaPlayer *p = showPlaying();
        QVERIFY(p);
        QTRY_VERIFY(p->isPlaying());
        QTRY_COMPARE(timeText(), QStringLiteral("00:01 / 00:04")); // follows the position
        _view->tap(find("playPause"));
        QTRY_VERIFY(!p->isPlaying());
        _view->tap(find("playPause"));
        QTRY_VERIFY(p->isPlaying());
        _view->tap(find("playPause"));
        QTRY_VERIFY(!p->isPlaying());

        // A tap on the bar seeks there.
        _view->tapAt(onSeekBar(0.75));
        QTRY_VERIFY(qAbs(p->position() - 3000) <= 100);
        QTRY_COMPARE(timeText(), QStringLiteral("00:03 / 00:04"));
        QVERIFY(!p->isPlaying());

        // A drag shows where it goes and seeks once, when let go.
        QSignalSpy positions(p, &MediaPlayer::positionChanged);
        QTest::mousePress(_view->window, Qt::LeftButton, {}, onSeekBar(0.1));
        QTest::mouseMove(_view->window, onSeekBar(0.3));
        QTest::mouseMove(_view->window, onSeekBar(0.5));
        QCOMPARE(timeText(), QStringLiteral("00:02 / 00:04"));
        QTest::qWait(200);
        QVERIFY(positions.isEmpty());
        QTest::mouseRelease(_view->window, Qt::LeftButton, {}, onSeekBar(0.5));
        QTRY_VERIFY(qAbs(p->position() - 2000) <= 100);
        QCOMPARE(timeText(), QStringLiteral("00:02 / 00:04"));
        QVERIFY(!p->isPlaying());
    }

    void hidesOnlyWhilePlaying()
    {
        ManualScheduler clock;
        MediaPlayer *p = showPlaying(false);
        QVERIFY(p);
        p->setPlaylistMode(MediaPlayer::PlaylistMode::Single); // no end to pause it meanwhile
        QTRY_VERIFY(p->duration() > 0);
        // Paused: shown, and nothing runs however long it stays.
        QVERIFY(barShown());
        QCOMPARE(clock.activeTimers(), 0);
        clock.advance(10s);
        QVERIFY(barShown());

        p->play();
        QTRY_VERIFY(p->isPlaying());
        clock.advance(2900ms);
        QVERIFY(barShown());
        clock.advance(100ms);
        QTRY_VERIFY(!barShown());
        QCOMPARE(clock.activeTimers(), 0);

        // The pointer over the picture brings it back, for as long again after its last move.
        QTest::mouseMove(_view->window, QPoint(640, 300));
        QTRY_VERIFY(barShown());
        clock.advance(2000ms);
        QTest::mouseMove(_view->window, QPoint(600, 320));
        clock.advance(2000ms);
        QVERIFY(barShown());
        clock.advance(1000ms);
        QTRY_VERIFY(!barShown());

        // A pause shows it for good, with no timer left.
        QTest::mouseMove(_view->window, QPoint(640, 300));
        QTRY_VERIFY(barShown());
        p->pause();
        QTRY_VERIFY(!p->isPlaying());
        QCOMPARE(clock.activeTimers(), 0);
        clock.advance(10s);
        QVERIFY(barShown());
    }

    void playerGoesAway()
    {
        // The page releases and deletes its player under the controls: they go inert.
        MediaPlayer *p = showPlaying();
        QVERIFY(p);
        QTRY_VERIFY(p->position() > 0);
        p->release();
        _view->tap(find("playPause"));
        _view->tapAt(onSeekBar(0.5));
        _player.reset();
        QTRY_COMPARE(timeText(), QStringLiteral("00:00 / 00:00"));
        _view->tap(find("playPause"));
        _view->tapAt(onSeekBar(0.5));
        QVERIFY(barShown());
    }
};

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TstPlayerControls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_controls.moc"
