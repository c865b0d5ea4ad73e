/*
 * Drives the update strip and the update dialog in real QML windows, against a fake service and a
 * clock moved by hand. Most tests put an offer into the UpdateProvider through offerDownloading,
 * let load build a window with either the strip or the navigator's routes, and then find items by
 * object name to check their text, place, colour or reaction to clicks. The strip's start-up test
 * instead counts the version checks that reach the service. The provider, the navigator and the
 * current updater are shared by the whole process, so cleanup must undo them in a fixed order.
 */
#include "base/provider_create.h"
#include "main/application.h"
#include "providers/update_provider.h"
#include "routes/navigator.h"
#include "tests/support/fake_service.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/test_env.h"
#include "utils/agent.h"
#include "utils/app_updater.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Walks the visual tree depth first and returns the first match, the root included. It follows
// childItems rather than QObject children, because items made by delegates or loaders need not
// have the QObject parent one would expect. A null root gives null, so a failed lookup can be
// passed on as the next root.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The version is repeated as plain text in the checks of stripLayout and dialog, so change them
// together. Only the forced flag differs between tests.
AppVersionInfo offered(bool forced)
{
    AppVersionInfo info;
    info.version = QStringLiteral("1.1.0");
    info.forceUpdate = forced;
    info.filesize = 1;
    info.md5 = QStringLiteral("00");
    info.remindWord =
        QStringLiteral("1. 课程列表打开更快，筛选更顺手\n2. AI 老师的回答更流畅\n3. 修复了若干已知问题");
    return info;
}

// Saves what a test drew when KALVO_SAVE_GRABS names a directory (for looking at the views).
void saveGrab(QQuickWindow *window, const QString &name)
{
    // Does nothing when the variable is unset or empty. The directory must exist already: saving
    // does not create it, and the result is not looked at.
    const QString dir = qEnvironmentVariable("KALVO_SAVE_GRABS");
    if (!dir.isEmpty())
        window->grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// Each test starts with a new clock, service and updater from init; the engine is made only when
// the test calls load.
class TstUpdateViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void stripLayout_data();
    void stripLayout();
    void stripHiddenWithoutOffer();
    void stripStartsAfterFirstFrame();
    void stripTaps();
    void dialog_data();
    void dialog();

private:
    // A window of that size holding the strip over a plain page, or the navigator's routes.
    QQuickWindow *load(const QSize &size, bool routes, bool visible = true);
    // The same object that QML sees as its UpdateProvider singleton, which stripHiddenWithoutOffer
    // confirms, so changes made here reach the views.
    UpdateProvider *holder() { return ProviderCreate::get<UpdateProvider>(); }
    void offerDownloading(qreal progress, bool forced = false);

    std::unique_ptr<ManualScheduler> _clock;
    std::unique_ptr<TempSettings> _settings;
    std::unique_ptr<FakeService> _service;
    // Owned here, while AppUpdater keeps only the raw pointer given to setInstance; that pointer
    // must be withdrawn before this is reset.
    std::unique_ptr<AppUpdater> _updater;
    // Owns the window that load returns, so the pointer is good only until cleanup.
    std::unique_ptr<QQmlApplicationEngine> _engine;
};

void TstUpdateViews::init()
{
    _clock = std::make_unique<ManualScheduler>();
    _settings = std::make_unique<TempSettings>();
    _service = std::make_unique<FakeService>();
    // The service has to listen before its base URL is read on the next line. If this fails, Qt
    // Test skips the test function itself.
    QVERIFY(_service->listen());
    Agent::instance().setBase(_service->baseUrl());
    // Answers each version check with "no update", so a check runs to its end but an offer comes
    // only from the test's own calls to the holder.
    _service->onFunc(QStringLiteral("checkNewVersion"), [](const Json &, FakeService::Exchange &e) {
        e.replyJson(
            FakeService::functionReply(QStringLiteral("checkNewVersion"), Json{{"update", false}}, "t"));
    });
    _updater = std::make_unique<AppUpdater>(nullptr);
    AppUpdater::setInstance(_updater.get());
}

void TstUpdateViews::cleanup()
{
    // The order matters. The engine goes first, as its QML objects still use the updater and the
    // provider; then the shared application state; then the updater, withdrawn before it is
    // destroyed. The service and the clock go after it, since the updater works with both.
    Application::endEngine(std::move(_engine));
    resetApplicationState();
    AppUpdater::setInstance(nullptr);
    _updater.reset();
    _service.reset();
    _clock.reset();
}

// Builds the window from a QML string and returns it, or null if the QML did not load, the root is
// no window, or a visible window was never exposed. Callers check for null before going on.
QQuickWindow *TstUpdateViews::load(const QSize &size, bool routes, bool visible)
{
    _engine = std::make_unique<QQmlApplicationEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // With routes, the navigator starts on the login page, so its depth becomes 1. Without them
    // the strip lies on a plain rectangle and the depth stays 0 until something is opened.
    const QByteArray body = routes
                                ? "RouteHost { anchors.fill: parent; initialRoute: \"login\"; focus: true }"
                                : "Rectangle { anchors.fill: parent; color: \"#2b4a6f\"; UpdateStrip { id: "
                                  "strip; objectName: \"strip\" } }";
    // The screen size is set to the window's own size on completion, so lengths designed for 1920
    // by 1080 scale to the window and not to the real monitor.
    _engine->loadData(
        "import QtQuick\nimport Kalvo\nimport Kalvo.Core\nWindow { color: \"black\"; visible: " +
        QByteArray(visible ? "true" : "false") + "; width: " + QByteArray::number(size.width()) +
        "; height: " + QByteArray::number(size.height()) +
        "\nComponent.onCompleted: ScreenScale.setScreenSize(width, height)\n" + body + "\n}\n");
    auto *window = _engine->rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(_engine->rootObjects().first());
    // A hidden window is returned at once: it can never be exposed, so waiting would only run into
    // the timeout.
    if (window && visible && !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

// Puts the holder into the state of a download in progress, or of a finished one when progress is
// 1.0. The amounts 3 and 6 are fixed texts that do not follow the fraction.
void TstUpdateViews::offerDownloading(qreal progress, bool forced)
{
    holder()->updateVersionInfo(true, offered(forced));
    holder()->updateProgress(QStringLiteral("3"), QStringLiteral("6"), progress);
    // Anything below 1.0 counts as still downloading, so 0.5 passes true and 1.0 passes false.
    holder()->updateDownloadStatus(progress < 1.0);
}

void TstUpdateViews::stripLayout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("progressLine");
    QTest::addColumn<QString>("label");

    QTest::newRow("1920x1080, downloading") << QSize(1920, 1080) << 0.5 << "已下载3/6MB"
                                            << "下载中";
    QTest::newRow("1920x1080, complete") << QSize(1920, 1080) << 1.0 << "下载已完成"
                                         << "去更新";
    // The line still reads 3/6MB at a quarter done, as it shows the given amounts; only the bar
    // follows the fraction.
    QTest::newRow("960x540, downloading") << QSize(960, 540) << 0.25 << "已下载3/6MB"
                                          << "下载中";
    QTest::newRow("1280x720, complete") << QSize(1280, 720) << 1.0 << "下载已完成"
                                        << "去更新";
}

void TstUpdateViews::stripLayout()
{
    QFETCH(QSize, size);
    QFETCH(double, progress);
    QFETCH(QString, progressLine);
    QFETCH(QString, label);

    // The offer is made before the window exists, so the strip must pick up the holder's present
    // state and not just later changes.
    offerDownloading(progress);
    QQuickWindow *window = load(size, false);
    QVERIFY(window);
    QQuickItem *box = findItem(window->contentItem(), QStringLiteral("updateStripBox"));
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(findItem(box, QStringLiteral("versionLine"))->property("text").toString(),
             QStringLiteral("已有更新  版本：1.1.0"));
    QCOMPARE(findItem(box, QStringLiteral("progressLine"))->property("text").toString(), progressLine);
    QCOMPARE(findItem(box, QStringLiteral("updateStripButtonLabel"))->property("text").toString(), label);

    // Factors from the 1920 by 1080 design to this window. At 960 by 540 both are 0.5: the box
    // starts at 20, ends at 960 - 20 = 940, and the bar is 185 wide with 185 * 0.25 = 46.25
    // filled.
    const qreal dx = size.width() / 1920.0;
    const qreal dy = size.height() / 1080.0;
    // Mapped to the scene, so offsets and scaling of the parents are included; the box's own x and
    // y would be relative to its parent.
    const QRectF rect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    QCOMPARE(rect.top(), 40 * dy);
    QCOMPARE(rect.right(), size.width() - 40 * dx);
    QQuickItem *bar = findItem(box, QStringLiteral("updateStripBar"));
    QCOMPARE(bar->width(), 370 * dx);
    QCOMPARE(findItem(bar, QStringLiteral("updateStripBarFill"))->width(), 370 * dx * progress);
    saveGrab(window, QStringLiteral("strip-%1x%2-%3").arg(size.width()).arg(size.height()).arg(progress));
}

void TstUpdateViews::stripHiddenWithoutOffer()
{
    QQuickWindow *window = load(QSize(1280, 720), false);
    QVERIFY(window);
    QQuickItem *box = findItem(window->contentItem(), QStringLiteral("updateStripBox"));
    // The views see the holder and the updater of the run, not copies of their own.
    QCOMPARE(_engine->singletonInstance<UpdateProvider *>(qmlTypeId("Kalvo.Core", 1, 0, "UpdateProvider")),
             holder());
    // If QML had created an updater of its own, the strip would act on an object that the test
    // neither controls nor watches.
    QCOMPARE(_engine->singletonInstance<AppUpdater *>(qmlTypeId("Kalvo.Core", 1, 0, "AppUpdater")),
             _updater.get());
    QVERIFY(!box->isVisible());
    // The window stays loaded from here on, so showing and hiding must come from the holder's
    // change signals alone.
    offerDownloading(0.1);
    QTRY_VERIFY(box->isVisible());
    holder()->updateVersionInfo(false, std::nullopt);
    QTRY_VERIFY(!box->isVisible());
}

// The sign-in page's first steps: one check once its first frame is drawn, and one
// periodic check however many pages do so.
void TstUpdateViews::stripStartsAfterFirstFrame()
{
    // Counts the requests that reached the fake service, not the calls made, so a new check shows
    // up only after a moment; hence the polling below.
    auto checks = [this] { return int(_service->requestsFor(QStringLiteral("checkNewVersion")).size()); };
    // Loaded hidden, so no frame is drawn until show() and the time before the first frame can be
    // tested.
    QQuickWindow *window = load(QSize(1280, 720), false, false);
    QVERIFY(window);
    QQuickItem *strip = findItem(window->contentItem(), QStringLiteral("strip"));
    QMetaObject::invokeMethod(strip, "startUpdater");
    // Real time, because frames and network replies do not run on the manual clock. It gives a
    // check sent too early the chance to show up.
    QTest::qWait(100);
    QCOMPARE(checks(), 0); // nothing drawn yet
    window->show();
    QTRY_COMPARE(checks(), 1);
    QVERIFY(_updater->isPeriodicCheckRunning());
    // Waits for the answer, so the first check is over before the following frames and calls are
    // counted.
    QTRY_VERIFY(!Agent::instance().isInFlight(QStringLiteral("checkNewVersion")));

    // Further frames run nothing more; a second page runs its own one check.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    // One frame at a time: several update() calls made before a frame is drawn can merge into one,
    // and the count would then fall short.
    for (int i = 0; i < 3; ++i) {
        window->update();
        QTRY_COMPARE(frames.size(), i + 1);
    }
    QTest::qWait(30);
    QCOMPARE(checks(), 1);
    // Calling it again on the same strip plays the part of a second page. Its check also waits for
    // a frame, which update() brings about.
    QMetaObject::invokeMethod(strip, "startUpdater");
    window->update();
    QTRY_COMPARE(checks(), 2);
    QTRY_VERIFY(!Agent::instance().isInFlight(QStringLiteral("checkNewVersion")));
    // Both calls asked for the periodic check, yet one minute brings a single request: 2 + 1 = 3.
    // A second timer would make it 4.
    _clock->advance(std::chrono::seconds(60));
    QTRY_COMPARE(checks(), 3);
    // Leaves time for a surplus request to arrive before the count is confirmed.
    QTest::qWait(50);
    QCOMPARE(checks(), 3);
}

// While the download runs, the button ignores a tap, but a tap on the rest of the box opens the
// dialog.
void TstUpdateViews::stripTaps()
{
    offerDownloading(0.5);
    QQuickWindow *window = load(QSize(1920, 1080), false);
    QVERIFY(window);
    QQuickItem *box = findItem(window->contentItem(), QStringLiteral("updateStripBox"));
    QTRY_VERIFY(box->isVisible());
    QQuickItem *button = findItem(box, QStringLiteral("updateStripButton"));
    // Mouse events take window coordinates, so both points are mapped from their item to the
    // scene.
    const QPoint onButton = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    const QPoint beside = box->mapToScene(QPointF(30, box->height() - 10)).toPoint();

    // The button is tried first, while the depth is still 0; after the second tap an open dialog
    // would blur the result.
    QTest::mouseClick(window, Qt::LeftButton, {}, onButton);
    QCOMPARE(Navigator::instance().depth(), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, beside);
    QCOMPARE(Navigator::instance().depth(), 1);
    QVERIFY(holder()->isDialogShown());
}

void TstUpdateViews::dialog_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("closeShown");

    // The close control depends on the forced flag alone: it shows in both unforced rows, one
    // downloading and one complete, and is hidden in the forced one.
    QTest::newRow("1920x1080, downloading") << QSize(1920, 1080) << false << 0.4 << true;
    QTest::newRow("1920x1080, forced and complete") << QSize(1920, 1080) << true << 1.0 << false;
    QTest::newRow("1280x720, complete") << QSize(1280, 720) << false << 1.0 << true;
}

void TstUpdateViews::dialog()
{
    QFETCH(QSize, size);
    QFETCH(bool, forced);
    QFETCH(double, progress);
    QFETCH(bool, closeShown);

    offerDownloading(progress, forced);
    QQuickWindow *window = load(size, true);
    QVERIFY(window);
    // Waits for the login route to be in place, so the dialog opens on top of a settled navigator.
    QTRY_COMPARE(Navigator::instance().depth(), 1);
    // A bare object passed as the page that asks for the dialog; it lives on the stack to the end
    // of the test.
    QObject page;
    const quint64 id = _updater->showUpdateDialog(&page, offered(forced));
    // An id of 0 means that no dialog was opened, and the entry lookup on the next line relies on
    // having one.
    QVERIFY(id);
    auto *view = qobject_cast<QQuickItem *>(Navigator::instance().entry(id)->view.data());
    QVERIFY(view);
    QQuickItem *close = findItem(view, QStringLiteral("closeControl"));
    QTRY_COMPARE(close->isVisible(), closeShown);
    QCOMPARE(findItem(view, QStringLiteral("versionChip"))->childItems().first()->property("text").toString(),
             QStringLiteral("1.1.0"));
    // Gives the dialog time to be drawn, since both the saved picture and the colour check below
    // read real pixels.
    QTest::qWait(100);
    saveGrab(window, QStringLiteral("dialog-%1x%2-%3%4")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(progress)
                         .arg(forced ? "-forced" : ""));

    // The button is grey until the installer is complete, then red.
    QQuickItem *button = findItem(view, QStringLiteral("updateButton"));
    // The sampled point lies a fifth of the way across the button and half way down.
    const QPointF centre = button->mapToScene(QPointF(button->width() * 0.2, button->height() / 2));
    // The grabbed image is in device pixels, so the point is multiplied by the ratio: at a ratio
    // of 2, (100, 50) is read at (200, 100).
    const QColor colour = window->grabWindow().pixelColor((centre * window->devicePixelRatio()).toPoint());
    // The exact comparison holds because progress is the literal 1.0 from the row. Red means at
    // least 101 more red than green, grey means the two are less than 20 apart, so small changes
    // of shade do not matter.
    if (progress == 1.0)
        QVERIFY2(colour.red() > colour.green() + 100, qPrintable(colour.name()));
    else
        QVERIFY2(qAbs(colour.red() - colour.green()) < 20, qPrintable(colour.name()));

    // Neither the back action nor a tap beside the panel closes it.
    QTest::keyClick(window, Qt::Key_Escape);
    // Near the bottom left corner, 20 units in from both edges.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, size.height() - 20));
    QVERIFY(Navigator::instance().contains(id));
    // A forced dialog has no way out to test, so it is still open when the test ends and cleanup
    // takes it down. Otherwise one click must remove the route and clear the holder's flag at
    // once, as neither check waits.
    if (closeShown) {
        const QPoint at = close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QVERIFY(!Navigator::instance().contains(id));
        QVERIFY(!holder()->isDialogShown());
    }
}

// Windows are shown and grabbed, so the tests need a GUI application and a platform that can
// expose windows.
QTEST_MAIN(TstUpdateViews)
#include "tst_update_views.moc"
