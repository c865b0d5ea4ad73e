// Signing in and out as a student does, in the application's window against the demo
// service: typing into the fields, Enter, the home page with its data, and each of the three
// ways out of a signed-in period followed by a new sign-in that runs exactly one idle and
// one metering timer. With KALVO_SCREENSHOT_DIR set, the pages are saved there as pictures.

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "components/toast.h"
#include "dilog/custom_dialog.h"
#include "main/application.h"
#include "pages/index_state.h"
#include "pages/login_page_state.h"
#include "platform/window_manager.h"
#include "providers/login_provider.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "tests/support/login_fixture.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/test_env.h"
#include "tools/demo_service/demo_service.h"
#include "utils/agent.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

const QString kStudent = QStringLiteral("13800000001");
const QString kRefused = QStringLiteral("13800000003");
const QString kPassword = QStringLiteral("xuetang123");

QQuickItem *topView()
{
    const NavEntry *top = Navigator::instance().top();
    return top ? qobject_cast<QQuickItem *>(top->view.data()) : nullptr;
}

template <class T> T *inTopView()
{
    QQuickItem *view = topView();
    return view ? view->findChild<T *>() : nullptr;
}

QQuickItem *named(const char *name)
{
    QQuickItem *view = topView();
    return view ? view->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

} // namespace

class TstLoginFlow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempSettings> settings;
    std::unique_ptr<ManualScheduler> clock;
    std::unique_ptr<DemoService> demo;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QPointer<QQuickWindow> window;
    bool _typedShot = false;

    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    void click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    }

    // Types into the fields and presses Enter in each, as a student does.
    void typeAndSignIn(const QString &phone)
    {
        QTRY_COMPARE(Navigator::instance().topName(), QStringLiteral("login"));
        QTRY_VERIFY(named("phoneField") && named("phoneField")->isVisible());
        QTRY_COMPARE(topView()->x(), 0.0); // a new sign-in page slides in first
        QQuickItem *phoneField = named("phoneField");
        QQuickItem *passwordField = named("passwordField");
        click(phoneField);
        QTRY_VERIFY(phoneField->hasActiveFocus());
        typeText(phone);
        QTest::keyClick(window, Qt::Key_Return);
        clock->advance(200ms);
        QTRY_VERIFY(passwordField->hasActiveFocus());
        typeText(kPassword);
        if (phone == kStudent && !_typedShot) {
            _typedShot = true;
            screenshot(QStringLiteral("login-typed"));
        }
        QTest::keyClick(window, Qt::Key_Return);
        clock->advance(200ms);
        QVERIFY(!passwordField->hasActiveFocus());
        QTRY_COMPARE(Navigator::instance().topName(), QStringLiteral("index"));
        QVERIFY(settle());
    }

    // The home page's first fetch, 500 ms after it appears.
    IndexState *loadHome()
    {
        clock->advance(500ms);
        IndexState *state = inTopView<IndexState>();
        if (!state)
            return nullptr;
        if (!QTest::qWaitFor([state] { return !state->loading() && state->hasData(); }, 5000))
            return nullptr;
        // Taps land where they aim once the page has slid in.
        if (!QTest::qWaitFor([] { return topView() && topView()->x() == 0; }, 5000))
            return nullptr;
        return state;
    }

    static bool settle()
    {
        for (const char *f : {"tick", "login", "checkPrepare", "index", "logout"}) {
            if (!QTest::qWaitFor([f] { return !Agent::instance().isInFlight(QString::fromLatin1(f)); }, 5000))
                return false;
        }
        QTest::qWait(20);
        return true;
    }

    int minuteReports() const
    {
        int n = 0;
        for (const FakeService::Request &r : demo->server().requestsFor(QStringLiteral("tick"))) {
            if (json::text(r.param().value("type", Json())) == QLatin1String("tick"))
                ++n;
        }
        return n;
    }

    void screenshot(const QString &name)
    {
        QTest::qWait(200); // let the page finish sliding in
        screenshot(window->grabWindow(), name);
    }

    void screenshot(const QImage &image, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KALVO_SCREENSHOT_DIR");
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), window->size() * window->devicePixelRatio());
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(image.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
        }
    }

    void resize(int w, int h)
    {
        window->resize(w, h);
        QTRY_COMPARE(window->width(), w);
        QTRY_COMPARE(topView()->width(), qreal(w));
    }

private Q_SLOTS:
    void init()
    {
        settings = std::make_unique<TempSettings>();
        clock = std::make_unique<ManualScheduler>(QDateTime(QDate(2026, 3, 4), QTime(9, 7)));
        demo = std::make_unique<DemoService>();
        QVERIFY(demo->listen(0));
        Agent::instance().setBase(demo->server().baseUrl());
        Navigator::instance().addObserver(&MyNavigatorObserver::instance());
        const bool firstFrame =
            QTest::currentTestFunction() == QLatin1String("theFirstFrameBlursAsTheCardDoes") ||
            QTest::currentTestFunction() == QLatin1String("shownAtAnotherSize");
        if (firstFrame)
            Application::startFirstPictures(); // as the application does before its first view
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Application::addImageProviders(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Kalvo/main/KalvoApp.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        QVERIFY(window);
        if (firstFrame || QTest::currentTestFunction() == QLatin1String("theWindowWaitsForTheFirstPicture"))
            return; // it shows the window itself
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(Navigator::instance().topName(), QStringLiteral("login"));
        QVERIFY(settle());
    }

    void cleanup()
    {
        Application::endEngine(std::move(engine));
        Navigator::instance().removeObserver(&MyNavigatorObserver::instance());
        resetApplicationState();
        ToastModel::instance().clear();
        // The pages go now, while the clock their timers were made on is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        demo.reset();
        clock.reset();
        settings.reset();
    }

    // The first picture and the card's pictures are decoded in the background while the page is
    // made; the window is shown only once they are in, so the first frame holds the whole page.
    // The picture behind is asked for once that frame is on screen (asked for together, it was
    // decoded first; asked for as the first came in, it was decoded while that frame was drawn).
    void theWindowWaitsForTheFirstPicture()
    {
        QStringList cardStatusWhenShown;
        bool behindEmptyWhenShown = false;
        QObject watchingCard;
        connect(window, &QWindow::visibleChanged, &watchingCard, [&] {
            for (const char *name : {"logo", "loginButton"})
                cardStatusWhenShown << QStringLiteral("%1 %2")
                                           .arg(QLatin1String(name))
                                           .arg(named(name)->property("status").toInt());
            QQuickItem *layer = named("backgroundLayer");
            QQuickItem *picture =
                layer ? layer->findChild<QQuickItem *>(QStringLiteral("slidePicture")) : nullptr;
            behindEmptyWhenShown = picture && picture->property("source").toUrl().isEmpty();
        });
        QQuickItem *front = named("foregroundLayer");
        QQuickItem *picture =
            front ? front->findChild<QQuickItem *>(QStringLiteral("slidePicture")) : nullptr;
        QVERIFY(picture);
        QCOMPARE(picture->property("status").toInt(), 2); // Image.Loading
        QQuickItem *behind =
            named("backgroundLayer")->findChild<QQuickItem *>(QStringLiteral("slidePicture"));
        QVERIFY(behind);
        QVERIFY(behind->property("source").toUrl().isEmpty());
        int statusWhenShown = -1;
        QObject watching; // ends with the test
        connect(window, &QWindow::visibleChanged, &watching,
                [&] { statusWhenShown = picture->property("status").toInt(); });
        WindowManager::instance().attach(window);
        Application::showWhenReady(window);
        QVERIFY(!window->isVisible());
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(statusWhenShown, 1); // Image.Ready
        QCOMPARE(cardStatusWhenShown, (QStringList{"logo 1", "loginButton 1"}));
        QVERIFY(behindEmptyWhenShown); // the window draws no frame before it is shown
        QTRY_VERIFY(!behind->property("source").toUrl().isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // A window manager may show the window at another size than it was laid out at: the page
    // is laid out anew and the card blurs on its own at once, with no binding of the page told
    // anew while it is being read (a loop the test's warning check fails on).
    void shownAtAnotherSize()
    {
        window->resize(1920, 1080);
        Application::layOut(window);
        QObject watching; // ends with the test
        connect(window, &QWindow::visibleChanged, &watching, [this] {
            if (window->isVisible())
                window->resize(1280, 720);
        });
        WindowManager::instance().attach(window);
        Application::showWhenReady(window);
        QTRY_VERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *page = topView();
        QVERIFY(page);
        QTRY_COMPARE(page->size(), QSizeF(1280, 720));
        QTRY_VERIFY(page->property("blurLive").toBool());
    }

    // The first frame of the run draws the card from a blur worked out ahead from the first
    // slide; the card's own blur takes over on the frames after it. The two look the same.
    void theFirstFrameBlursAsTheCardDoes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1600x1200") << QSize(1600, 1200);
    }

    void theFirstFrameBlursAsTheCardDoes()
    {
        QFETCH(QSize, size);
        window->resize(size);
        Application::layOut(window);
        QQuickItem *page = topView();
        QVERIFY(page);
        QCOMPARE(page->size(), QSizeF(size));
        QTRY_VERIFY(page->property("readyToShow").toBool());
        QVERIFY(!page->property("blurLive").toBool()); // no offscreen pass in the first frame
        QQuickItem *ahead = named("firstFrost");
        QCOMPARE(ahead->property("status").toInt(), 1); // Image.Ready
        const QImage first = window->grabWindow();      // drawn before the window is shown
        QVERIFY(!first.isNull());
        screenshot(first, QStringLiteral("login-first-frame-%1x%2").arg(size.width()).arg(size.height()));

        window->show(); // at the size it was laid out at
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(page->property("blurLive").toBool());
        QTRY_COMPARE(ahead->property("status").toInt(), 0); // Image.Null: let go
        const QImage live = window->grabWindow();
        QCOMPARE(live.size(), first.size());

        // Pixel by pixel, the card within what 8-bit filtering rounds differently. (Outside it,
        // a grab before the window is shown draws text from glyphs of its own.)
        const QRectF card =
            named("card")->mapRectToScene(QRectF(0, 0, named("card")->width(), named("card")->height()));
        const QImage a = first.convertToFormat(QImage::Format_RGB32),
                     b = live.convertToFormat(QImage::Format_RGB32);
        int largest = 0;
        qint64 sum = 0, pixels = 0;
        const QRect bounds = card.toAlignedRect() & a.rect();
        for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
            for (int x = bounds.left(); x <= bounds.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
                if (card.contains(QPointF(x + 0.5, y + 0.5))) {
                    largest = std::max(largest, d);
                    sum += d;
                    ++pixels;
                }
            }
        }
        qInfo("card: largest difference %d/255, mean %.3f", largest, double(sum) / double(pixels));
        QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
        // The card shows the slide behind it, not an empty texture: its colours vary.
        QSet<QRgb> colours;
        for (int y = int(card.top()) + 40; y < int(card.bottom()) - 40; y += 37)
            colours.insert(a.pixel(int(card.left()) + 60, y));
        QVERIFY(colours.size() > 3);
    }

    void signInAndOut()
    {
        screenshot(QStringLiteral("login-1920x1080"));
        QQuickItem *card = named("card");
        QVERIFY(card);
        QCOMPARE(card->width(), 400.0);
        QCOMPARE(card->height(), 780.0);

        typeAndSignIn(kStudent);
        // The demo's ids lie beyond 32 bits, and come back as they were given.
        QCOMPARE(StorageService::sp().getInt(QStringLiteral("loginId")), std::optional<qint64>(2147493649));
        const auto enters = demo->server().requestsFor(QStringLiteral("tick"));
        QVERIFY(!enters.isEmpty());
        JCOMPARE(enters.last().param()["id"], Json(2147493649));
        IndexState *home = loadHome();
        QVERIFY(home);
        QCOMPARE(home->name(), QStringLiteral("林小禾"));
        QCOMPARE(named("dateLine")->property("text").toString(), QStringLiteral("3月4日 星期三 09:07"));
        QTRY_VERIFY(named("body")->isVisible());
        QVERIFY(!named("failureText")->isVisible());
        screenshot(QStringLiteral("index-1920x1080"));
        resize(1280, 720);
        screenshot(QStringLiteral("index-1280x720"));
        QCOMPARE(named("statPanel")->width(), 410.0 * 1280 / 1920);

        // A tile opens the course list; coming back loads the home data again.
        const int indexCalls = int(demo->server().requestsFor(QStringLiteral("index")).size());
        QQuickItem *tiles = named("tiles");
        QVERIFY(tiles);
        QList<QQuickItem *> tileItems;
        for (QQuickItem *child : tiles->childItems()) {
            if (child->width() > 0)
                tileItems.append(child);
        }
        QCOMPARE(tileItems.size(), 9);
        click(tileItems.at(3));
        QTRY_COMPARE(Navigator::instance().topName(), QStringLiteral("list"));
        QCOMPARE(MyNavigatorObserver::instance().currentArguments().value_or(QString()),
                 QStringLiteral("{sectionId: 20, subjectId: 3, isShowInfo: false, subject: 初中英语}"));
        QVERIFY(settle());
        Navigator::instance().pop();
        QVERIFY(settle());
        QTRY_COMPARE(int(demo->server().requestsFor(QStringLiteral("index")).size()), indexCalls + 1);

        // Signing out: the button, then "确定".
        click(named("logoutButton"));
        QTRY_VERIFY(topDialog());
        screenshot(QStringLiteral("index-signout-1280x720"));
        topDialog()->_handleConfirm();
        QTRY_COMPARE(Navigator::instance().depth(), 1);
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("login"));
        QTRY_VERIFY(!StorageService::sp().contains(QStringLiteral("loginId")));
        QVERIFY(settle());
        screenshot(QStringLiteral("login-1280x720"));
        QCOMPARE(named("card")->width(), 400.0 * 1280 / 1920);
        QCOMPARE(named("clock")->x() + named("clock")->width(), 1280 - 50.0 * 1280 / 1920);
    }

    void slideshowOnScreen()
    {
        QQuickItem *front = named("foregroundLayer");
        QQuickItem *back = named("backgroundLayer");
        QVERIFY(front && back);
        QVERIFY(front->z() > back->z());
        QTRY_VERIFY(!back->isVisible()); // wholly covered by picture 1: not drawn
        clock->advance(17500ms);         // picture 1 fading out over picture 2
        QTRY_VERIFY(front->property("fade").toReal() < 0.5);
        QVERIFY(front->property("fade").toReal() > 0.0);
        QCOMPARE(back->property("fade").toReal(), 1.0);
        QVERIFY(back->isVisible());
        QTRY_COMPARE(back->property("pictureScale").toReal(), 1.0625);
        screenshot(QStringLiteral("login-crossfade"));
        clock->advance(2500ms);
        QTRY_VERIFY(back->z() > front->z());
        QCOMPARE(front->property("source").toUrl(),
                 QUrl(QStringLiteral("qrc:/assets/images/login_bg_3.png")));
    }

    // A covered sign-in page changes nothing on screen while its slideshow runs on (nothing to
    // draw, no picture to decode); uncovered, it shows the slideshow as it stands.
    void aCoveredPageStandsStill()
    {
        QQuickItem *front = named("foregroundLayer");
        QQuickItem *picture =
            front ? front->findChild<QQuickItem *>(QStringLiteral("slidePicture")) : nullptr;
        QVERIFY(picture);
        QTRY_VERIFY(front->isVisible() && picture->property("status").toInt() == 1); // Image.Ready
        const QUrl firstPicture = picture->property("source").toUrl();
        const qreal scale = picture->scale();
        const qreal z = front->z();
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("index")));
        QTRY_VERIFY(!front->isVisible());
        clock->advance(25000ms); // past the first picture's end: the layers change places
        QCoreApplication::processEvents();
        QCOMPARE(front->property("source").toUrl(),
                 QUrl(QStringLiteral("qrc:/assets/images/login_bg_3.png")));
        QCOMPARE(picture->property("source").toUrl(), firstPicture);
        QCOMPARE(picture->scale(), scale);
        QCOMPARE(front->z(), z);

        QVERIFY(Navigator::instance().pop());
        QTRY_VERIFY(front->isVisible() || named("backgroundLayer")->isVisible());
        QTRY_COMPARE(picture->property("source").toUrl(), front->property("source").toUrl());
        QVERIFY(front->z() < z);
    }

    void homeWithoutStatistics()
    {
        typeAndSignIn(QStringLiteral("13800000002"));
        IndexState *home = loadHome();
        QVERIFY(home);
        QTRY_VERIFY(named("emptyStat") && named("emptyStat")->isVisible());
        screenshot(QStringLiteral("index-no-statistics"));
        QVERIFY(StorageService::sp().getBool(QStringLiteral("isPreparation")).value_or(false));
    }

    void homeWhenIndexFails()
    {
        // Not signed in, the demo refuses "index": the failure text, and the top bar still works.
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("index")));
        clock->advance(500ms);
        QTRY_VERIFY(named("failureText") && named("failureText")->isVisible());
        QVERIFY(!named("body")->isVisible());
        QVERIFY(named("logoutButton")->isVisible());
        screenshot(QStringLiteral("index-failed"));
        click(named("logoutButton"));
        QTRY_VERIFY(topDialog());
    }

    void backAction()
    {
        QSignalSpy quit(engine.get(), &QQmlEngine::quit);
        click(named("card"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(ToastModel::instance().entries().size(), 1);
        QCOMPARE(ToastModel::instance().entries().last().msg, QStringLiteral("再按一次退出应用"));
        clock->advance(1s);
        QTest::keyClick(window, Qt::Key_Escape); // a second later: refused again
        QTRY_COMPARE(ToastModel::instance().entries().size(), 2);
        QCOMPARE(quit.count(), 0);
        clock->advance(500ms);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(quit.count(), 1);
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("login"));
    }

    void wrongPassword()
    {
        QQuickItem *phoneField = named("phoneField");
        click(phoneField);
        typeText(kStudent + QStringLiteral("999")); // the twelfth character is not taken
        QCOMPARE(phoneField->property("text").toString(), kStudent);
        click(named("passwordField"));
        typeText(QStringLiteral("nope"));
        click(named("loginButton"));
        QTRY_VERIFY(!ToastModel::instance().entries().isEmpty());
        QTRY_COMPARE(ToastModel::instance().entries().last().msg, QStringLiteral("手机号或密码错误"));
        QVERIFY(settle());
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("login"));
        screenshot(QStringLiteral("login-wrong-password"));
    }

    void waysOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("idle expiry") << "idle";
        QTest::newRow("refused report") << "refused";
        QTest::newRow("sign-out button") << "signOut";
    }
    void waysOut()
    {
        QFETCH(QString, way);
        typeAndSignIn(way == QLatin1String("refused") ? kRefused : kStudent);
        QVERIFY(loadHome());
        const QPointer<LoginPageState> oldPage = [] {
            const NavEntry *bottom = Navigator::instance().entry(Navigator::instance().routes().first().id);
            return bottom && bottom->view ? bottom->view->findChild<LoginPageState *>() : nullptr;
        }();
        QVERIFY(oldPage);

        if (way == QLatin1String("idle")) {
            // The idle hour itself is timed in tst_login; here the count is near its end.
            LoginProvider *login = ProviderCreate::get<LoginProvider>();
            while (login->countdown() > 1)
                login->cutDown();
            clock->advance(2min);
            QTRY_VERIFY(topDialog());
            QCOMPARE(topDialog()->content(), QStringLiteral("为防止课时消耗"));
            clock->advance(11s);
        } else if (way == QLatin1String("refused")) {
            clock->advance(1min);
            QTRY_VERIFY(topDialog());
            QCOMPARE(topDialog()->content(), QStringLiteral("您的账号已在另一台设备上登录，请重新登录"));
            screenshot(QStringLiteral("index-refused-report"));
            topDialog()->_handleConfirm();
        } else {
            click(named("logoutButton"));
            QTRY_VERIFY(topDialog());
            topDialog()->_handleConfirm();
        }
        QTRY_COMPARE(Navigator::instance().depth(), 1);
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("login"));
        QTRY_VERIFY(oldPage.isNull());
        QTRY_VERIFY(!StorageService::sp().contains(QStringLiteral("loginId")));
        QVERIFY(!StorageService::timer());
        QVERIFY(settle());

        // The next sign-in: one idle timer and one metering timer.
        typeAndSignIn(kStudent);
        QVERIFY(loadHome());
        LoginProvider *login = ProviderCreate::get<LoginProvider>();
        QCOMPARE(login->countdown(), 60);
        QVERIFY(!login->cutover());
        demo->server().clearRequests();
        for (int minute = 1; minute <= 3; ++minute) {
            clock->advance(1min);
            QVERIFY(settle());
            QCOMPARE(minuteReports(), minute);
            QCOMPARE(login->countdown(), 60 - minute);
        }
    }
};

int main(int argc, char *argv[])
{
    Application::prepareProcess();
    QGuiApplication app(argc, argv);
    Application::configure(app);
    QStandardPaths::setTestModeEnabled(true); // the updater's download stays out of the user's folders
    TstLoginFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login_flow.moc"
