// The sign-in: the fields' checks, the "login" request and its replies, the device id, the
// preparation query, the idle countdown and its dialog, the metering reports and the ways
// a signed-in period ends; and the sign-in page's slideshow, Enter keys and back action.

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "build_settings.h"
#include "dilog/custom_dialog.h"
#include "pages/login_page_state.h"
#include "providers/login_provider.h"
#include "tests/support/login_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

LoginProvider *login()
{
    return ProviderCreate::get<LoginProvider>();
}
SettingsStore &sp()
{
    return StorageService::sp();
}
QString dumped(const Json &value)
{
    return json::qs(json::dump(value));
}

} // namespace

// service lasts for the whole run, while world and page are made anew for each test and each data
// row. world works on service, so service is declared first and goes last. Time in the tests is
// moved by hand through world->clock; the waits with QTRY_ and settle are for the event loop and
// the replies of the service.
class TstLogin : public QObject
{
    Q_OBJECT

private:
    SignInService service;
    std::unique_ptr<SignInWorld> world;
    std::unique_ptr<LoginPageState> page;

    // The sign-in page as the navigator shows it first, with its state.
    void openSignInPage()
    {
        Navigator::instance().pushNamed(QStringLiteral("login"));
        page = std::make_unique<LoginPageState>();
        QVERIFY(SignInWorld::settle());
        // Whatever opening the page has sent is forgotten here, so the tests count requests from
        // zero.
        service.server().clearRequests();
    }

    // A successful sign-in as `id`, with every report that follows it answered.
    void signIn(qint64 id = 77)
    {
        // The reply has to be in place before toLogin. On return the home page is on top, the id
        // is stored and both timers run, which the later tests build on. Their minutes count from
        // this point.
        service.answer(QStringLiteral("login"), id);
        page->setPhone(QStringLiteral("13800000001"));
        page->setPassword(QStringLiteral("secret&1"));
        page->toLogin();
        QTRY_COMPARE(Navigator::instance().topName(), QStringLiteral("index"));
        QVERIFY(SignInWorld::settle());
    }

private Q_SLOTS:
    void init()
    {
        world = std::make_unique<SignInWorld>(service);
        openSignInPage();
    }
    void cleanup()
    {
        page.reset();
        world.reset();
    }

    // ---- the fields

    void emptyFields_data()
    {
        // The phone is checked before the password, so with both empty only the phone's message
        // comes up. The texts are not trimmed: a single space counts as filled in and the check
        // moves on to the password.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("toast");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "请输入手机号";
        QTest::newRow("no phone") << ""
                                  << "pw"
                                  << "请输入手机号";
        QTest::newRow("no password") << "138"
                                     << ""
                                     << "请输入密码";
        QTest::newRow("a space is a phone") << " "
                                            << ""
                                            << "请输入密码";
    }
    void emptyFields()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, toast);
        page->setPhone(phone);
        page->setPassword(password);
        page->toLogin();
        QCOMPARE(world->toastCount(), 1);
        QCOMPARE(world->lastToast(), toast);
        QVERIFY(ToastModel::instance().entries().last().noInit);
        // Real time for a request sent by mistake to reach the service; without the wait a count
        // of zero would prove little.
        QTest::qWait(50);
        QCOMPARE(service.count(QStringLiteral("login")), 0);
        QVERIFY(!page->isLogging());
    }

    // The counterpart to emptyFields: a space passes both checks and goes out as typed. The
    // service refuses, so no sign-in follows.
    void spacesAreSent()
    {
        service.refuse(QStringLiteral("login"), 3, "密码错误");
        page->setPhone(QStringLiteral(" "));
        page->setPassword(QStringLiteral(" "));
        page->toLogin();
        QTRY_COMPARE(service.count(QStringLiteral("login")), 1);
        QCOMPARE(json::text(service.params(QStringLiteral("login")).first()["mobile"]), QStringLiteral(" "));
    }

    // ---- the request

    void loginRequest()
    {
        signIn();
        const Json param = service.params(QStringLiteral("login")).first();
        const QString device = sp().getString(QStringLiteral("device_uuid")).value_or(QString());
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(device)
                    .hasMatch());
        // Filled in the order in which the keys are sent, as the comparison is on the JSON text.
        // The version is taken from BuildSettings, so a new one needs no change here.
        Json expected = Json::object();
        expected["mobile"] = "13800000001";
        expected["password"] = "secret&1";
        expected["device_id"] = json::str(device);
        expected["app_version"] = BuildSettings::appVersion;
        expected["platform"] = "windows";
        // Key order and types as sent.
        QCOMPARE(json::qs(json::dump(param)), json::qs(json::dump(expected)));
    }

    // The id does not exist until it is first asked for. getUuidStr then makes and stores it, and
    // later calls and the sign-in read the stored one.
    void deviceIdMadeOnce()
    {
        QVERIFY(!sp().contains(QStringLiteral("device_uuid")));
        const QString first = LoginPageState::getUuidStr();
        QCOMPARE(LoginPageState::getUuidStr(), first);
        QCOMPARE(sp().getString(QStringLiteral("device_uuid")).value_or(QString()), first);
        // A second sign-in sends the same id.
        signIn();
        QCOMPARE(json::text(service.params(QStringLiteral("login")).last()["device_id"]), first);
    }

    // ---- the replies

    void loginReplies_data()
    {
        // None of these replies signs in, as that takes a whole number in login.data. An errno
        // above 0 shows errMsg and a status of 500 shows message; an id as text or decimal, errno
        // 0 and a reply that is no JSON end the attempt without a message.
        QTest::addColumn<QByteArray>("reply"); // the whole reply text
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << QByteArray(
                                        R"({"status":200,"data":{"login":{"errno":3,"errMsg":"密码错误"}}})")
                                 << "密码错误";
        QTest::newRow("refused without errno above 0")
            << QByteArray(R"({"status":200,"data":{"login":{"errno":0,"errMsg":"x"}}})") << "";
        QTest::newRow("unreadable") << QByteArray("<html>") << "";
        QTest::newRow("id as text") << QByteArray(R"({"status":200,"data":{"login":{"data":"77"}}})") << "";
        QTest::newRow("id as decimal")
            << QByteArray(R"({"status":200,"data":{"login":{"data":77.5}}})") << "";
        QTest::newRow("service error") << QByteArray(R"({"status":500,"message":"维护中"})") << "维护中";
    }
    void loginReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, toast);
        service.handle(QStringLiteral("login"),
                       [reply](const Json &, FakeService::Exchange &e) { e.reply(200, reply); });
        page->setPhone(QStringLiteral("13800000001"));
        page->setPassword(QStringLiteral("pw"));
        page->toLogin();
        QVERIFY(page->isLogging());
        QTRY_VERIFY(!page->isLogging());
        QCOMPARE(world->lastToast(), toast);
        QCOMPARE(stackNames(), QStringList{QStringLiteral("login")});
        QVERIFY(!sp().contains(QStringLiteral("loginId")));
        QVERIFY(!StorageService::timer());
        QVERIFY(!page->idleTimerActive());
        // The button works again.
        page->toLogin();
        QTRY_COMPARE(service.count(QStringLiteral("login")), 2);
    }

    void signedIn()
    {
        MessageCapture messages;
        signIn(77);
        QCOMPARE(sp().getInt(QStringLiteral("loginId")).value_or(0), 77);
        QCOMPARE(stackNames(), (QStringList{QStringLiteral("login"), QStringLiteral("index")}));
        QVERIFY(messages.contains(QStringLiteral("login===77")));
        QVERIFY(!messages.contains(QStringLiteral("secret&1")));
        // Two separate timers start with a sign-in, one held by StorageService and one by the
        // page. Idle expiry and the refusal button both have to stop the two.
        QVERIFY(StorageService::timer() && StorageService::timer()->isActive());
        QVERIFY(page->idleTimerActive());
        QCOMPARE(service.count(QStringLiteral("checkPrepare")), 1);
        QVERIFY(!page->isLogging());
        // "enter" for the home page, with the new id.
        const QList<Json> enters = service.reports(QStringLiteral("enter"));
        QCOMPARE(enters.size(), 1);
        QCOMPARE(json::text(enters.first()["page"]), QStringLiteral("index"));
        QCOMPARE(dumped(enters.first()["id"]), QStringLiteral("77"));
    }

    // hold keeps the request unanswered, so the further presses fall into the time in which
    // isLogging is set. They send nothing and show nothing, and the first request still signs in
    // once it is answered.
    void secondPressWhileSigningIn()
    {
        service.hold(QStringLiteral("login"));
        page->setPhone(QStringLiteral("13800000001"));
        page->setPassword(QStringLiteral("pw"));
        page->toLogin();
        QTRY_COMPARE(service.heldCount(), 1);
        page->toLogin();
        page->toLogin();
        QTest::qWait(100);
        QCOMPARE(service.count(QStringLiteral("login")), 1);
        QCOMPARE(world->toastCount(), 0);
        service.release(QStringLiteral("login"), 5);
        QTRY_COMPARE(Navigator::instance().topName(), QStringLiteral("index"));
    }

    // A reply that finds its page destroyed must neither store the id nor open the home page, even
    // though it reports success.
    void replyAfterThePageIsGone()
    {
        service.hold(QStringLiteral("login"));
        page->setPhone(QStringLiteral("13800000001"));
        page->setPassword(QStringLiteral("pw"));
        page->toLogin();
        QTRY_COMPARE(service.heldCount(), 1);
        page.reset();
        service.release(QStringLiteral("login"), 5);
        // Once the request is no longer in flight its reply has been dealt with, so the checks
        // below do not run ahead of it.
        QTRY_VERIFY(!Agent::instance().isInFlight(QStringLiteral("login")));
        QCOMPARE(stackNames(), QStringList{QStringLiteral("login")});
        QVERIFY(!sp().contains(QStringLiteral("loginId")));
    }

    // ---- preparation mode

    void checkPrepare_data()
    {
        // An app of vorelia_prepare stores true and another app stores false, even if it is a
        // number. A reply without app, a refusal or unreadable text leaves the setting as it was.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("stored"); // -1: nothing stored, 0 false, 1 true
        QTest::addColumn<QString>("toast");
        QTest::newRow("preparing")
            << QByteArray(R"({"status":200,"data":{"checkPrepare":{"data":{"app":"vorelia_prepare"}}}})") << 1
            << "";
        QTest::newRow("studying")
            << QByteArray(R"({"status":200,"data":{"checkPrepare":{"data":{"app":"vorelia_student"}}}})") << 0
            << "";
        QTest::newRow("app not text")
            << QByteArray(R"({"status":200,"data":{"checkPrepare":{"data":{"app":1}}}})") << 0 << "";
        QTest::newRow("no app") << QByteArray(R"({"status":200,"data":{"checkPrepare":{"data":{}}}})") << -1
                                << "";
        QTest::newRow("refused")
            << QByteArray(R"({"status":200,"data":{"checkPrepare":{"errno":5,"errMsg":"查询失败"}}})") << -1
            << "查询失败";
        QTest::newRow("unreadable") << QByteArray("{") << -1 << "";
    }
    void checkPrepare()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, stored);
        QFETCH(QString, toast);
        // Each reply meets both earlier values. With one alone, a reply that changes nothing could
        // not be told from one that stores the same value: "preparing" must turn false into true,
        // "no app" must leave each as it is.
        for (const bool before : {true, false}) {
            sp().setBool(QStringLiteral("isPreparation"), before);
            service.server().clearRequests();
            ToastModel::instance().clear();
            service.handle(QStringLiteral("checkPrepare"),
                           [reply](const Json &, FakeService::Exchange &e) { e.reply(200, reply); });
            page->isPreparation();
            QTRY_COMPARE(service.count(QStringLiteral("checkPrepare")), 1);
            QVERIFY(SignInWorld::settle());
            // A setting that has vanished counts as the opposite of before, so in the rows with -1
            // it cannot pass as unchanged.
            QCOMPARE(sp().getBool(QStringLiteral("isPreparation")).value_or(!before),
                     stored < 0 ? before : stored == 1);
            QCOMPARE(world->lastToast(), toast);
        }
    }

    // ---- the idle countdown

    void idleDialogAtThe61stTick()
    {
        // The countdown starts at 60 and loses one a minute. After 60 ticks it is 0 and nothing
        // shows yet; the tick that finds it at 0 opens the dialog.
        signIn();
        world->minutes(60);
        QCOMPARE(login()->countdown(), 0);
        QVERIFY(!topDialog());
        world->minutes(1);
        CustomDialogState *dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->content(), QStringLiteral("为防止课时消耗"));
        QCOMPARE(dialog->confirmText(), QStringLiteral("继续学习"));
        QCOMPARE(dialog->image(), QStringLiteral("assets/images/time_out.png"));
        QVERIFY(dialog->isOnlyConfirm());
        QVERIFY(dialog->timeCutdown());
        QVERIFY(dialog->comfirmAutoClose());
        QVERIFY(!dialog->cancelAutoClose());
        QCOMPARE(dialog->remaining(), 10);
        // cutover is set while this dialog waits. Confirming or expiry clears it; resetCountdown
        // alone does not.
        QVERIFY(login()->cutover());
        // Further ticks open nothing more.
        world->clock.advance(9s);
        QCOMPARE(stackNames().count(QStringLiteral("<dialog>")), 1);
    }

    // Activity sets the count back but does not restart the timer. At 4:30 four ticks have passed;
    // the next come at 5:00, 6:00 and so on, so the count is 0 at 64:00 and the tick at 65:00
    // opens the dialog, 60:30 after the activity.
    void activityKeepsThePhase()
    {
        signIn();
        // Activity 30 seconds before the 5th tick: the dialog opens 60 minutes 30 seconds later.
        world->clock.advance(4min + 30s);
        login()->cutDown(); // some other count, to see it set back
        login()->resetCountdown();
        QCOMPARE(login()->countdown(), 60);
        world->clock.advance(60min + 29s);
        QVERIFY(!topDialog());
        world->clock.advance(1s);
        QVERIFY(topDialog());
    }

    // The dialog opens at 61:00 and is confirmed at 61:09, one second before its own count reaches
    // 0.
    void continueStudying()
    {
        MessageCapture messages;
        signIn();
        world->minutes(61);
        CustomDialogState *dialog = topDialog();
        QVERIFY(dialog);
        const QPointer<CustomDialogState> guard(dialog);
        world->clock.advance(9s);
        dialog->_handleConfirm();
        QVERIFY(messages.contains(QStringLiteral("未超过超过10秒继续学习")));
        QCOMPARE(login()->countdown(), 60);
        QVERIFY(!login()->cutover());
        // Pressed in the last second: the countdown cannot expire during the close.
        world->clock.advance(2s);
        QCOMPARE(stackNames(), (QStringList{QStringLiteral("login"), QStringLiteral("index")}));
        QVERIFY(sp().contains(QStringLiteral("loginId")));
        // The next tick comes at the old phase: 62 minutes after sign-in.
        world->clock.advance(48s);
        // 9, 2 and 48 seconds after the dialog opened make 61:59. The tick at 62:00 takes the
        // first minute off the fresh count, so confirming has not restarted the timer either.
        QCOMPARE(login()->countdown(), 60);
        world->clock.advance(1s);
        QCOMPARE(login()->countdown(), 59);
    }

    // Activity is no answer to the dialog: the count goes back to 60, but the dialog runs on with
    // 5 seconds left and ends the period 11 seconds after it opened.
    void activityWhileTheDialogIsOpen()
    {
        signIn();
        world->minutes(61);
        QVERIFY(topDialog());
        world->clock.advance(5s);
        login()->resetCountdown();
        QCOMPARE(login()->countdown(), 60);
        QVERIFY(login()->cutover());
        QCOMPARE(topDialog()->remaining(), 5);
        world->clock.advance(6s);
        QCOMPARE(stackNames(), QStringList{QStringLiteral("login")});
    }

    // The end comes one second after the dialog reaches 0: at ten seconds the id is still stored,
    // at eleven a sign-in page has replaced the whole stack and both timers are gone.
    void idleExpiry()
    {
        MessageCapture messages;
        signIn();
        world->minutes(61);
        const QPointer<CustomDialogState> dialog = topDialog();
        QVERIFY(dialog);
        world->clock.advance(10s);
        QCOMPARE(dialog->remaining(), 0);
        QVERIFY(sp().contains(QStringLiteral("loginId")));
        QVERIFY(SignInWorld::settle()); // the minute's report is back
        service.server().clearRequests();
        world->clock.advance(1s); // 11 seconds after it opened
        QVERIFY(messages.contains(QStringLiteral("onConfirm超过10秒未操作，请返回登录页")));
        QCOMPARE(stackNames(), QStringList{QStringLiteral("login")});
        QVERIFY(!page->idleTimerActive());
        QVERIFY(!StorageService::timer());
        QCOMPARE(login()->countdown(), 60);
        QVERIFY(!login()->cutover());
        // The countdown's expiry repeats while the dialog is still there: it ends nothing more.
        const quint64 newPage = Navigator::instance().routes().first().id;
        // The closed dialog's object is still alive at this point, so a late call can reach it;
        // _handleCancel2 is that call made by hand.
        QVERIFY(dialog);
        dialog->_handleCancel2();
        QCOMPARE(Navigator::instance().routes().first().id, newPage);
        QTRY_VERIFY(!sp().contains(QStringLiteral("loginId")));
        QVERIFY(SignInWorld::settle());
        QCOMPARE(service.reports(QStringLiteral("enter")).size(), 1);
        QCOMPARE(json::text(service.reports(QStringLiteral("enter")).first()["page"]),
                 QStringLiteral("login"));
        // Opening the new page has just sent its enter report, and the exit report is not sent
        // while that one is in flight.
        QCOMPARE(service.reports(QStringLiteral("exit")).size(), 0);
        QCOMPARE(stackNames(), QStringList{QStringLiteral("login")});
    }

    // ---- metering

    void meteringReports_data()
    {
        // options is the arguments as text in the form {key: value}; records is the same pairs as
        // JSON whose values keep the space after the colon, as in " 20". The page without
        // arguments gives null and {}.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("records");
        QTest::newRow("home") << "" << QByteArray() << "null"
                              << "{}";
        QTest::newRow("course list")
            << "list"
            << QByteArray(R"({"sectionId":20,"subjectId":3,"isShowInfo":false,"subject":"初中英语"})")
            << "{sectionId: 20, subjectId: 3, isShowInfo: false, subject: 初中英语}"
            << R"({"sectionId":" 20","subjectId":" 3","isShowInfo":" false","subject":" 初中英语"})";
        // lessonsStatus appears in neither text. It is cut before the pairs are turned into JSON,
        // where one extra colon in a value is already enough to give {}, as cutAndRecords shows.
        QTest::newRow("practice")
            << "breakthrough"
            << QByteArray(
                   R"({"textbookId":7,"subject":"数学","lessonId":12,"lessonsStatus":[{"id":1,"status":1},{"id":2,"status":0}]})")
            << "{textbookId: 7, subject: 数学, lessonId: 12}"
            << R"({"textbookId":" 7","subject":" 数学","lessonId":" 12"})";
    }
    void meteringReports()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, options);
        QFETCH(QString, records);
        signIn(77);
        if (!route.isEmpty()) {
            Json args;
            QVERIFY(json::parse(arguments, args));
            QVERIFY(Navigator::instance().pushNamed(route, args));
            QVERIFY(SignInWorld::settle());
        }
        service.server().clearRequests();
        world->clock.advance(59s);
        QVERIFY(SignInWorld::settle());
        QCOMPARE(service.reports(QStringLiteral("tick")).size(), 0);
        world->clock.advance(1s);
        QTRY_COMPARE(service.reports(QStringLiteral("tick")).size(), 1);
        const Json report = service.reports(QStringLiteral("tick")).first();
        // Compared as text below, so the order of these lines, the number in id and the strings in
        // options and records all count.
        Json expected = Json::object();
        expected["id"] = 77;
        expected["type"] = "tick";
        expected["device_id"] = json::str(LoginPageState::getUuidStr());
        expected["page"] = json::str(route.isEmpty() ? QStringLiteral("index") : route);
        expected["options"] = json::str(options);
        expected["records"] = json::str(records);
        QCOMPARE(json::qs(json::dump(report)), json::qs(json::dump(expected)));
        // One a minute.
        QVERIFY(SignInWorld::settle());
        world->minutes(1);
        QTRY_COMPARE(service.reports(QStringLiteral("tick")).size(), 2);
    }

    void cutAndRecords_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("records");
        QTest::newRow("plain") << "{lessonId: 5}"
                               << "{lessonId: 5}"
                               << R"({"lessonId":" 5"})";
        QTest::newRow("practice")
            << "{textbookId: 7, subject: 数学, lessonId: 12, lessonsStatus: [{id: 1, status: 1}]}"
            << "{textbookId: 7, subject: 数学, lessonId: 12}"
            << R"({"textbookId":" 7","subject":" 数学","lessonId":" 12"})";
        QTest::newRow("no arguments") << "null"
                                      << "null"
                                      << "{}";
        QTest::newRow("empty") << ""
                               << ""
                               << "{}";
        // A second colon makes the pair unreadable for the conversion, which answers with {} and
        // not with part of the data.
        QTest::newRow("value with a colon") << "{subject: a: b}"
                                            << "{subject: a: b}"
                                            << "{}";
    }
    void cutAndRecords()
    {
        QFETCH(QString, options);
        QFETCH(QString, cut);
        QFETCH(QString, records);
        QCOMPARE(LoginProvider::cutOptions(options), cut);
        QCOMPARE(LoginProvider::_simpleConvertToValidJson(LoginProvider::cutOptions(options)), records);
    }

    // Both an errno above 0 and a message that is not empty are needed for the dialog. 2001
    // without a message and 0 with one open nothing.
    void refusedReport_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("dialog"); // "" for none
        QTest::newRow("with a message")
            << QByteArray(R"({"status":200,"data":{"tick":{"errno":2001,"errMsg":"账号已在别处登录"}}})")
            << "账号已在别处登录";
        QTest::newRow("empty message")
            << QByteArray(R"({"status":200,"data":{"tick":{"errno":2001,"errMsg":""}}})") << "";
        QTest::newRow("no message") << QByteArray(R"({"status":200,"data":{"tick":{"errno":2001}}})") << "";
        QTest::newRow("errno 0") << QByteArray(R"({"status":200,"data":{"tick":{"errno":0,"errMsg":"x"}}})")
                                 << "";
        QTest::newRow("unreadable") << QByteArray("oops") << "";
    }
    void refusedReport()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, dialog);
        signIn();
        // Set after signIn, whose own enter report goes out under the same request name and is
        // answered normally.
        service.handle(QStringLiteral("tick"),
                       [reply](const Json &, FakeService::Exchange &e) { e.reply(200, reply); });
        world->minutes(1);
        QTRY_COMPARE(service.reports(QStringLiteral("tick")).size(), 1);
        QVERIFY(SignInWorld::settle());
        QTest::qWait(20);
        if (dialog.isEmpty()) {
            QVERIFY(!topDialog());
            return;
        }
        CustomDialogState *d = topDialog();
        QVERIFY(d);
        QCOMPARE(d->content(), dialog);
        QCOMPARE(d->confirmText(), QStringLiteral("确定"));
        QCOMPARE(d->image(), QStringLiteral("assets/images/notifaction.png"));
        QVERIFY(d->isOnlyConfirm());
        QVERIFY(!d->timeCutdown());
        QVERIFY(!d->comfirmAutoClose());
        // Unanswered, another one comes a minute later, on top.
        world->minutes(1);
        QTRY_COMPARE(stackNames().count(QStringLiteral("<dialog>")), 2);
    }

    // Pressing the button twice must end the period once. The second press reaches the dialog's
    // object, which outlives its place on the stack, and must leave the route made by the first
    // press alone.
    void refusalButtonEndsOnce()
    {
        signIn(77);
        service.refuse(QStringLiteral("tick"), 2001, "账号已在别处登录");
        world->minutes(1);
        QTRY_VERIFY(topDialog());
        QVERIFY(SignInWorld::settle());
        service.answer(QStringLiteral("tick"), Json::object());
        service.server().clearRequests();
        const QPointer<CustomDialogState> d = topDialog();
        d->_handleConfirm();
        const quint64 newPage = Navigator::instance().routes().first().id;
        QVERIFY(d);
        d->_handleConfirm();
        QCOMPARE(Navigator::instance().routes().first().id, newPage);
        QCOMPARE(stackNames(), QStringList{QStringLiteral("login")});
        QVERIFY(!page->idleTimerActive());
        QVERIFY(!StorageService::timer());
        QTRY_VERIFY(!sp().contains(QStringLiteral("loginId")));
        QVERIFY(SignInWorld::settle());
        // One "enter" for the new sign-in page; the exit report met it in flight.
        QCOMPARE(service.reports(QStringLiteral("enter")).size(), 1);
        QCOMPARE(service.reports(QStringLiteral("exit")).size(), 0);
        world->minutes(3);
        QVERIFY(SignInWorld::settle());
        // Enter, tick and exit reports are all requests named tick, told apart by their type. The
        // one counted is the enter report of the new page, so three more minutes have added none.
        QCOMPARE(service.count(QStringLiteral("tick")), 1);
    }

    void exitReportWhenNothingIsInFlight()
    {
        // Nothing else in flight: the "exit" report reaches the service with the page shown.
        signIn(77);
        sp().setInt(QStringLiteral("loginId"), 77);
        service.server().clearRequests();
        // exitTick stops the timer at once but the id stays stored for a while, as the report
        // still has to carry it. The page reported is index, since exitTick itself does not
        // navigate.
        login()->exitTick();
        QVERIFY(!StorageService::timer());
        QVERIFY(sp().contains(QStringLiteral("loginId")));
        QTRY_VERIFY(!sp().contains(QStringLiteral("loginId")));
        const QList<Json> exits = service.reports(QStringLiteral("exit"));
        QCOMPARE(exits.size(), 1);
        QCOMPARE(json::text(exits.first()["page"]), QStringLiteral("index"));
        QCOMPARE(dumped(exits.first()["id"]), QStringLiteral("77"));
    }

    // The sign-in id is a whole number of any size: stored, printed and sent back in every
    // report of the period as the service gave it.
    void signInIdOfAnySize_data() { addIdsOfAnySize(); }
    // Ids are compared as text or as qint64 and not through a double, which holds whole numbers
    // exactly only up to 2^53: 9007199254740993 would come back as 9007199254740992.
    void signInIdOfAnySize()
    {
        QFETCH(qint64, id);
        const QString text = QString::number(id);
        MessageCapture messages;
        signIn(id);
        QCOMPARE(sp().getInt(QStringLiteral("loginId")), std::optional<qint64>(id));
        QVERIFY(messages.contains(QStringLiteral("login===") + text));
        QCOMPARE(dumped(service.reports(QStringLiteral("enter")).first()["id"]), text);

        service.server().clearRequests();
        world->minutes(1);
        QTRY_COMPARE(service.reports(QStringLiteral("tick")).size(), 1);
        QCOMPARE(dumped(service.reports(QStringLiteral("tick")).first()["id"]), text);
        // Lets the minute's report finish; an exit report meeting it in flight would not be sent.
        QVERIFY(SignInWorld::settle());

        login()->exitTick();
        QTRY_VERIFY(!sp().contains(QStringLiteral("loginId")));
        QCOMPARE(service.reports(QStringLiteral("exit")).size(), 1);
        QCOMPARE(dumped(service.reports(QStringLiteral("exit")).first()["id"]), text);
    }

    // A timer left from the first period would show up below: as a second report in the same
    // minute, or as a count of 58 in place of 59.
    void newTimersReplaceOld()
    {
        signIn(77);
        // A second period on the same page (the home page did not open): still one of each.
        Navigator::instance().pop();
        QVERIFY(SignInWorld::settle());
        signIn(78);
        service.server().clearRequests();
        world->minutes(1);
        QVERIFY(SignInWorld::settle());
        QCOMPARE(service.reports(QStringLiteral("tick")).size(), 1);
        QCOMPARE(dumped(service.reports(QStringLiteral("tick")).first()["id"]), QStringLiteral("78"));
        QCOMPARE(login()->countdown(), 59);
    }

    // ---- the page

    void slideshowOrder()
    {
        // A picture runs for 20 seconds and a new one starts every 15, on the two layers in turn,
        // so each overlaps the next by 5 seconds. At 15 seconds the first is at 15/20 = 0.75 and
        // the second only begins.
        page->componentComplete();
        QCOMPARE(page->frontLayer(), QStringLiteral("foreground"));
        QCOMPARE(page->foregroundIndex(), 0);
        QCOMPARE(page->backgroundIndex(), 1);
        QCOMPARE(page->layerProgress(true), 0.0);
        QCOMPARE(page->layerProgress(false), 0.0);

        world->clock.advance(15s);
        QCOMPARE(page->layerProgress(true), 0.75);
        QCOMPARE(page->layerProgress(false), 0.0);
        QCOMPARE(page->frontLayer(), QStringLiteral("foreground"));
        world->clock.advance(2500ms);
        QCOMPARE(page->layerProgress(false), 0.125);
        // At 17.5 seconds the first layer is at 0.875, halfway through its fade from 0.75 to 1. An
        // even fade would give exactly 0.5, so the bound asks for a curve that falls faster at
        // first.
        QVERIFY(page->opacityAt(page->layerProgress(true)) < 0.5);
        QVERIFY(page->opacityAt(page->layerProgress(true)) > 0.0);
        world->clock.advance(2500ms); // 20 s: picture 1 is done, picture 2 is on top
        QCOMPARE(page->frontLayer(), QStringLiteral("background"));
        // The finished layer already takes picture 2 but stays at progress 0 until its start at 30
        // seconds.
        QCOMPARE(page->foregroundIndex(), 2);
        QCOMPARE(page->foregroundSloganIndex(), 2);
        QCOMPARE(page->layerProgress(true), 0.0);

        // Which picture and slogan each new layer starts with, every 15 seconds.
        QList<QPair<int, int>> starts{{0, 0}, {1, 1}};
        for (int i = 2; i < 11; ++i) {
            world->clock.advance(i == 2 ? 10s : 15s); // to 30 s, 45 s, ...
            const bool foreground = i % 2 == 0;
            QCOMPARE(page->layerProgress(foreground), 0.0);
            starts.append({foreground ? page->foregroundIndex() : page->backgroundIndex(),
                           foreground ? page->foregroundSloganIndex() : page->backgroundSloganIndex()});
            world->clock.advance(1ms);
            QVERIFY(page->layerProgress(foreground) > 0);
            // Back to the exact start, so that the next step of 15 seconds lands on a start again.
            world->clock.advance(-1ms);
        }
        // Pictures repeat after nine, while slogans run on past that: the tenth start shows
        // picture 0 with slogan 9.
        const QList<QPair<int, int>> expected{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                                              {6, 6}, {7, 7}, {8, 8}, {0, 9}, {1, 10}};
        QCOMPARE(starts, expected);
    }

    void slideCurves_data()
    {
        // Scale grows evenly by half over the run, 1 + 0.75 / 2 = 1.375, while opacity stays 1 up
        // to 0.75 and then falls to 0.
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        QTest::newRow("start") << 0.0 << 1.0 << 1.0;
        QTest::newRow("before the fade") << 0.75 << 1.375 << 1.0;
        QTest::newRow("end") << 1.0 << 1.5 << 0.0;
    }
    void slideCurves()
    {
        QFETCH(double, progress);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        QCOMPARE(LoginPageState::scaleAt(progress), scale);
        // An absolute bound, because the fuzzy comparison QCOMPARE uses for doubles is relative
        // and does not suit an expected 0.
        QVERIFY(qAbs(LoginPageState::opacityAt(progress) - opacity) < 1e-9);
    }

    // Five seconds in, the second layer's start is still pending. Destroying the page must leave
    // no timer on the clock and nothing that fires into the freed page.
    void slideshowStopsWithThePage()
    {
        page->componentComplete();
        world->clock.advance(5s);
        page.reset();
        world->clock.advance(60s); // pending starts and completions find the page gone
        QCOMPARE(world->clock.activeTimers(), 0);
    }

    // Enter in a field acts after 200 ms: in the phone field it moves the focus on, in the
    // password field it drops the focus and signs in. One millisecond earlier nothing has
    // happened.
    void enterKeys()
    {
        QSignalSpy focusPassword(page.get(), &LoginPageState::focusPasswordRequested);
        QSignalSpy unfocus(page.get(), &LoginPageState::unfocusRequested);
        page->setPhone(QStringLiteral("13800000001"));
        page->phoneSubmitted();
        world->clock.advance(199ms);
        QCOMPARE(focusPassword.count(), 0);
        world->clock.advance(1ms);
        QCOMPARE(focusPassword.count(), 1);

        page->setPassword(QStringLiteral("pw"));
        page->passwordSubmitted();
        world->clock.advance(199ms);
        QVERIFY(!page->isLogging());
        world->clock.advance(1ms);
        QCOMPARE(unfocus.count(), 1);
        QVERIFY(page->isLogging());
        QTRY_COMPARE(service.count(QStringLiteral("login")), 1);
    }

    // A press leaves only if it comes less than a second after the last one. A refused press
    // starts the second anew: the presses are at 0, 1000 and 1999 ms, and the third is accepted
    // for being 999 ms after the second.
    void backAction()
    {
        QSignalSpy leave(page.get(), &LoginPageState::leaveRequested);
        QVERIFY(!page->_onWillPop());
        QCOMPARE(world->lastToast(), QStringLiteral("再按一次退出应用"));
        world->clock.advance(1000ms);
        QVERIFY(!page->_onWillPop()); // a second apart: refused again
        QCOMPARE(world->toastCount(), 2);
        world->clock.advance(999ms);
        QVERIFY(page->_onWillPop());
        QCOMPARE(leave.count(), 1);
        QCOMPARE(world->toastCount(), 2);
    }

    void holderMembers()
    {
        LoginProvider *p = login();
        QCOMPARE(p->countdown(), 60);
        // One step more than the count has, to show that it stops at 0 and does not go to -1.
        for (int i = 0; i < 61; ++i)
            p->cutDown();
        QCOMPARE(p->countdown(), 0);
        p->setCutover();
        // resetCountdown sets back the count alone; resetCountData clears cutover as well.
        p->resetCountdown();
        QCOMPARE(p->countdown(), 60);
        QVERIFY(p->cutover());
        p->resetCountData();
        QVERIFY(!p->cutover());
        // Notifications come once, on the next turn.
        QSignalSpy changed(p, &Provider::changed);
        // Both steps fall in the same turn of the event loop and share one signal, so a listener
        // reads the final state.
        p->cutDown();
        p->cutDown();
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstLogin)
#include "tst_login.moc"
