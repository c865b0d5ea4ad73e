#include "components/step_spinner_clock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/view_fixture.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The Basic style's indicator and ours in the same place, one shown at a time.
QByteArray sideBySide(const QString &size, const QString &color)
{
    return QStringLiteral(R"(
import QtQuick
import QtQuick.Controls.Basic
import Kalvo
Window {
    width: 400
    height: 300
    color: "white"
    property bool spinning: true
    property bool basic: false
    BusyIndicator {
        objectName: "basic"
        x: 10.4; y: 20.3
        %1
        visible: basic
        running: visible
        %2
    }
    StepSpinner {
        objectName: "ours"
        x: 10.4; y: 20.3
        %1
        visible: !basic
        running: spinning
        %3
    }
}
)")
        .arg(size, color.isEmpty() ? QString() : QStringLiteral("palette.dark: \"%1\"").arg(color),
             color.isEmpty() ? QString() : QStringLiteral("color: \"%1\"").arg(color))
        .toUtf8();
}

QByteArray sum(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(rgb.constBits()), rgb.sizeInBytes()),
        QCryptographicHash::Md5);
}

// Every step of a cycle, and how many dots it fills.
int filledDots(int step)
{
    int n = 0;
    for (int dot = 0; dot < StepSpinnerClock::dotCount; ++dot)
        n += StepSpinnerClock::isFilled(step, dot);
    return n;
}

} // namespace

class TestStepSpinner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The picture changes every 100 ms and at no other moment: ten dots filled one by one,
    // then emptied one by one, round and round.
    void stepsEveryTenthOfASecondAndOnlyThen()
    {
        ManualScheduler scheduler;
        StepSpinnerClock clock;
        clock.componentComplete();
        QSignalSpy steps(&clock, &StepSpinnerClock::stepChanged);
        QList<int> filled{filledDots(clock.step())};
        for (int ms = 1; ms <= 4000; ++ms) {
            scheduler.advance(1ms);
            QCOMPARE(steps.size(), ms / 100);
            if (ms % 100 == 0)
                filled << filledDots(clock.step());
        }
        const QList<int> cycle{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        QCOMPARE(filled, cycle + cycle + QList<int>{1});
        QCOMPARE(clock.fade(), 1.0); // shown from the start: no fade
    }

    // Stopped or hidden, the clock sets no timer at all, so the window draws nothing for it;
    // started again, it goes on from where it was (stopped) or where the time has taken it
    // (hidden while running).
    void sleepsWhileStoppedOrHidden_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("stepAfter");
        QTest::newRow("stopped") << true << 3;
        QTest::newRow("hidden") << false << (3 + 17) % 20;
    }
    void sleepsWhileStoppedOrHidden()
    {
        QFETCH(bool, stop);
        QFETCH(int, stepAfter);
        ManualScheduler scheduler;
        StepSpinnerClock clock;
        clock.componentComplete();
        scheduler.advance(350ms);
        QCOMPARE(clock.step(), 3);
        stop ? clock.setRunning(false) : clock.setShown(false);
        QVERIFY(!clock.isTicking());
        QCOMPARE(scheduler.activeTimers(), 0);
        QSignalSpy steps(&clock, &StepSpinnerClock::stepChanged);
        scheduler.advance(1700ms);
        QCOMPARE(steps.size(), 0);
        stop ? clock.setRunning(true) : clock.setShown(true);
        QCOMPARE(clock.step(), stepAfter);
        QVERIFY(clock.isTicking());
        steps.clear();
        scheduler.advance(1000ms);
        QCOMPARE(steps.size(), 10);
    }

    // Started again once the view is complete, the dots fade in over 250 ms, in no more than
    // 30 changes a second; a quick stop and start fades from where the fade-out had come.
    void fadesInWhenStartedLater()
    {
        ManualScheduler scheduler;
        StepSpinnerClock clock;
        clock.setRunning(false);
        clock.componentComplete();
        QCOMPARE(clock.fade(), 0.0);
        clock.setRunning(true);
        QCOMPARE(clock.fade(), 0.0);
        QSignalSpy fades(&clock, &StepSpinnerClock::fadeChanged);
        qreal last = 0;
        for (int ms = 1; ms <= 300; ++ms) {
            scheduler.advance(1ms);
            QVERIFY(clock.fade() >= last);
            QVERIFY2(clock.fade() <= ms / 250.0 + 1e-9, qPrintable(QString::number(ms)));
            last = clock.fade();
        }
        QCOMPARE(clock.fade(), 1.0);
        QVERIFY2(fades.size() <= 9, qPrintable(QString::number(fades.size())));
        QVERIFY(fades.size() >= 6);

        clock.setRunning(false);
        scheduler.advance(100ms); // faded out to 0.6 by now
        clock.setRunning(true);
        QVERIFY(qAbs(clock.fade() - 0.6) < 1e-9);
        scheduler.advance(300ms);
        QCOMPARE(clock.fade(), 1.0);
    }

    // Ours shows, step by step, exactly the pictures the Basic style's indicator shows (which
    // runs on its own clock), at the sizes and in the colours the pages use; stopped, nothing.
    void drawsTheBasicIndicatorsPictures_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("color");
        QTest::newRow("implicit, default colour") << QString() << QString();
        QTest::newRow("96, cyan") << QStringLiteral("width: 96; height: 96") << QStringLiteral("#1EF9FF");
        QTest::newRow("64 at 1280 x 720")
            << QStringLiteral("width: 64; height: 64") << QStringLiteral("#1EF9FF");
        QTest::newRow("40 without padding")
            << QStringLiteral("width: 40; height: 40; padding: 0") << QString();
        QTest::newRow("not square, fractions")
            << QStringLiteral("width: 73.3; height: 81.6") << QStringLiteral("#1EF9FF");
    }
    void drawsTheBasicIndicatorsPictures()
    {
        QFETCH(QString, size);
        QFETCH(QString, color);
        ManualScheduler scheduler;
        ViewFixture view(sideBySide(size, color));
        QVERIFY(view.window);
        auto *basic = view.find("basic");
        auto *ours = view.find("ours");
        QVERIFY(basic && ours);
        QCOMPARE(ours->size(), basic->size());
        const QRect area = ours->mapRectToScene(ours->boundingRect()).toAlignedRect();

        QSet<QByteArray> ourPictures;
        for (int step = 0; step < StepSpinnerClock::stepCount; ++step) {
            ourPictures << sum(view.window->grabWindow().copy(area));
            scheduler.advance(100ms);
        }
        QCOMPARE(ourPictures.size(), StepSpinnerClock::stepCount);
        const QImage blank = view.window->grabWindow().copy(area.translated(0, 150));
        view.root()->setProperty("spinning", false);
        QCOMPARE(sum(view.window->grabWindow().copy(area)), sum(blank));

        view.root()->setProperty("basic", true);
        QSet<QByteArray> basicPictures;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                basicPictures << sum(view.window->grabWindow().copy(area));
                return basicPictures.contains(ourPictures);
            }(),
            30000);
    }
};

QTEST_MAIN(TestStepSpinner)
#include "tst_step_spinner.moc"
