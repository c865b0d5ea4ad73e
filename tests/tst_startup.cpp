/*
 * Runs the start-up sequence with services that record their calls in one shared list, so the
 * order of steps can be compared across objects. The orientation request keeps its completion
 * callback instead of calling it; a test calls it by hand, and only then may the title and the
 * root view follow. Settings and media can be told to fail, which must end in a fatal message and
 * no root view. Two further cases load the real root view and check the numeric locale that the
 * media library needs.
 */
#include "base/storage_service.h"
#include "main/application.h"
#include "main/startup.h"
#include "platform/media/media_kit.h"
#include "platform/system_chrome.h"
#include "platform/wake_lock.h"
#include "platform/window_manager.h"
#include "routes/navigator.h"
#include "tests/support/test_env.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <clocale>
#include <string>

namespace {

// Written by the recorders and by the lambdas in services(), so an entry's position gives its
// place in the whole sequence.
QStringList g_steps;

class RecordingWindowManager : public WindowManager
{
public:
    bool fail = false;
    bool ensureInitialized(QString *error) override
    {
        // Recorded before the result is decided, so a failed attempt is listed too.
        g_steps.append("window manager");
        if (fail)
            *error = "no compositor";
        return !fail;
    }
    void setTitle(const QString &title) override
    {
        g_steps.append("title " + title);
        // The base class still gets the title, because the test with the real root view reads it
        // from the window.
        WindowManager::setTitle(title);
    }
};

class RecordingWakeLock : public WakeLock
{
public:
    void enable() override { g_steps.append("wake lock"); }
};

class RecordingChrome : public SystemChrome
{
public:
    // Empty until orientations are requested, so it also shows whether start-up came that far.
    std::function<void()> pending;
    void hideSystemBarsImmersiveSticky() override { g_steps.append("system bars"); }
    void setPreferredOrientations(const QList<Orientation> &o, std::function<void()> done) override
    {
        // List equality respects order: the same two orientations the other way round would be
        // recorded as "other".
        g_steps.append(o == QList<Orientation>{Orientation::LandscapeLeft, Orientation::LandscapeRight}
                           ? "orientations landscape"
                           : "orientations other");
        pending = std::move(done);
    }
};

} // namespace

// The start-up steps: their order, what waits for what, and the ways start-up can fail.
class TestStartup : public QObject
{
    Q_OBJECT

    RecordingWindowManager windowManager;
    RecordingWakeLock wakeLock;
    RecordingChrome chrome;
    QString fatalMessage;

    // Builds a set of services whose two fallible steps succeed or fail as told, a failure also
    // filling in the error text. The struct points at members of this object and must not outlive
    // it.
    StartupServices services(bool settingsOk, bool mediaOk)
    {
        StartupServices s;
        s.windowManager = &windowManager;
        s.wakeLock = &wakeLock;
        s.systemChrome = &chrome;
        s.openSettings = [settingsOk](QString *error) {
            g_steps.append("settings");
            if (!settingsOk)
                *error = "read-only disk";
            return settingsOk;
        };
        s.initMedia = [mediaOk](QString *error) {
            g_steps.append("media");
            if (!mediaOk)
                *error = "no libmpv";
            return mediaOk;
        };
        s.showRootView = [] { g_steps.append("root view"); };
        return s;
    }

    void run(const StartupServices &s)
    {
        // The fatal handler only stores the message and lets the process go on, so a test can look
        // at what was done and what was not.
        Startup::run(s, [this](const QString &message) { fatalMessage = message; });
    }

private Q_SLOTS:
    void init()
    {
        g_steps.clear();
        fatalMessage.clear();
        // A callback left from an earlier test would look like an orientation request made in this
        // one.
        chrome.pending = nullptr;
        windowManager.fail = false;
    }

    void stepsRunInOrderAndTheRootViewWaitsForTheOrientation()
    {
        run(services(true, true));
        QCOMPARE(g_steps, (QStringList{"window manager", "wake lock", "system bars", "settings", "media",
                                       "orientations landscape"}));
        QVERIFY(chrome.pending);
        chrome.pending();
        // The first six entries were compared above; from index 6 on stands what the callback set
        // off.
        QCOMPARE(g_steps.mid(6), (QStringList{"title 禾嘉学堂", "root view"}));
        QVERIFY(fatalMessage.isEmpty());
    }

    void failingWindowManagerIsOnlyPrinted()
    {
        windowManager.fail = true;
        MessageCapture messages;
        run(services(true, true));
        chrome.pending();
        QVERIFY(messages.lines().contains(
            QStringLiteral("Window manager initialization failed (not critical on mobile): no compositor")));
        QVERIFY(g_steps.contains("root view"));
    }

    void withoutSettingsOrVideoNothingStarts_data()
    {
        QTest::addColumn<bool>("settingsOk");
        QTest::addColumn<bool>("mediaOk");
        QTest::addColumn<QString>("says");
        // Each row breaks exactly one step, and the last column is a piece of text the fatal
        // message must contain.
        QTest::newRow("settings store") << false << true << "设置存储";
        QTest::newRow("video library") << true << false << "视频播放";
    }

    void withoutSettingsOrVideoNothingStarts()
    {
        QFETCH(bool, settingsOk);
        QFETCH(bool, mediaOk);
        QFETCH(QString, says);
        run(services(settingsOk, mediaOk));
        QVERIFY(fatalMessage.contains(says));
        // No orientation request means there is no callback left that could still show the root
        // view.
        QVERIFY(!chrome.pending);
        QVERIFY(!g_steps.contains("root view"));
    }

    void theRealRootViewOpensOnTheSignInPage()
    {
        TempSettings settings;
        resetApplicationState();
        // The real page and title must appear even when the window manager reports a failure.
        windowManager.fail = true;
        QQmlApplicationEngine engine;
        engine.addImportPath("qrc:/qt/qml");
        StartupServices s = services(true, true);
        s.showRootView = [&] {
            engine.load(QUrl("qrc:/qt/qml/Kalvo/main/KalvoApp.qml"));
            // The root object exists only once the load is done. If loading failed, value(0) gives
            // null, and the count below catches it.
            windowManager.attach(qobject_cast<QWindow *>(engine.rootObjects().value(0)));
        };
        run(s);
        // The QML is loaded inside this call, through references to local variables, so it has to
        // happen while the engine is alive.
        chrome.pending();
        QCOMPARE(engine.rootObjects().size(), 1);
        QCOMPARE(windowManager.window()->title(), QStringLiteral("禾嘉学堂"));
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("login"));
        QCOMPARE(Navigator::instance().depth(), 1);
        resetApplicationState();
    }

    // setlocale() is not thread-safe: the numeric locale the video library needs is set by
    // the UI thread as the application is configured, and the check that runs on a worker
    // thread only reads it.
    void numbersAreReadTheCWayFromConfigurationNotFromTheVideoCheck()
    {
        // Copied, because a later setlocale() call may overwrite the text behind the returned
        // pointer.
        const std::string before = std::setlocale(LC_NUMERIC, nullptr);
        // Puts the locale back on every way out, including the early return of a failed check.
        const auto restore = qScopeGuard([before] { std::setlocale(LC_NUMERIC, before.c_str()); });
        // Fails where this locale is not installed, as setlocale() then returns null.
        QVERIFY(std::setlocale(LC_NUMERIC, "C.utf8"));

        QString error;
        QVERIFY(!MediaKit::ensureInitialized(&error));
        // The refused check must leave the locale as it found it.
        QCOMPARE(std::setlocale(LC_NUMERIC, nullptr), "C.utf8");

        // Only this call sets the locale to "C"; the same check then succeeds.
        Application::configure(*qGuiApp);
        QCOMPARE(std::setlocale(LC_NUMERIC, nullptr), "C");
        QVERIFY2(MediaKit::ensureInitialized(&error), qPrintable(error));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
