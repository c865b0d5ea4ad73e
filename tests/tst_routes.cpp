/*
 * Checks how a route's arguments are tested and turned into page properties, how the navigator's
 * stack moves, and which reports its observer sends. The navigator runs without a QML host, so
 * routes are stack entries with no real view. Reports go as "tick" calls to a fake service; one
 * raised while another is unanswered is dropped, so tests that follow several reports call
 * waitReports() after each step. init() gives every test fresh settings, an empty stack and an
 * empty request log, while the service and the observer stay for the whole run.
 */
#include "base/storage_service.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "routes/route_table.h"
#include "tests/support/fake_service.h"
#include "tests/support/test_env.h"
#include "utils/agent.h"

#include <QJSEngine>
#include <QScopeGuard>
#include <QTest>

// The route table's checks, the navigator's stack, and the page reports the observer sends.
class TestRoutes : public QObject
{
    Q_OBJECT

    FakeService service;
    std::unique_ptr<TempSettings> settings;
    Navigator &nav = Navigator::instance();

    static Json args(const char *text) { return Json::parse(text); }

    // The "tick" reports received so far, as their parameter objects.
    QList<Json> reports() const
    {
        QList<Json> list;
        for (const auto &r : service.requestsFor("tick"))
            list.append(r.param());
        return list;
    }

    // Waits until `n` reports have arrived and every call has been answered.
    bool waitReports(int n)
    {
        // Both halves are needed. A request is in the log once it reaches the service, but the
        // call counts as in flight until its answer is back, and a report raised in between would
        // be lost. Gives false after five seconds.
        return QTest::qWaitFor([&] { return reports().size() >= n && !Agent::instance().isInFlight("tick"); },
                               5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(service.listen());
        Agent::instance().setBase(service.baseUrl());
        nav.addObserver(&MyNavigatorObserver::instance());
    }

    void init()
    {
        settings = std::make_unique<TempSettings>();
        resetApplicationState();
        service.clearHandlers();
        service.clearRequests();
        service.onFunc("tick", [](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("tick", Json::object(), std::nullopt));
        });
    }

    void routeChecks_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<bool>("built");
        // The keys the page is to receive, written in ascending order because keys() of a
        // QVariantMap gives them sorted. Refused rows leave the list empty, and it is not compared
        // for them.
        QTest::addColumn<QStringList>("passedOn");

        QTest::newRow("list")
            << "list"
            << QByteArray(R"({"sectionId":20,"subjectId":2,"isShowInfo":true,"subject":"初中数学"})") << true
            << QStringList{"isShowInfo", "sectionId", "subject", "subjectId"};
        // 2.0 equals 2 but is parsed as a decimal, and the check goes by type, so no rounding
        // takes place.
        QTest::newRow("list with a decimal id")
            << "list" << QByteArray(R"({"sectionId":2.0,"subjectId":2,"isShowInfo":true,"subject":"x"})")
            << false << QStringList();
        QTest::newRow("list with a bool for an int")
            << "list" << QByteArray(R"({"sectionId":true,"subjectId":2,"isShowInfo":true,"subject":"x"})")
            << false << QStringList();
        // lessonId may be left out or be null, and the key is passed on either way, so the page
        // can read it without asking whether it came.
        QTest::newRow("review without lessonId")
            << "review" << QByteArray(R"({"textbookId":7,"subject":"数学"})") << true
            << QStringList{"lessonId", "subject", "textbookId"};
        QTest::newRow("review with lessonId null")
            << "review" << QByteArray(R"({"textbookId":7,"subject":"数学","lessonId":null})") << true
            << QStringList{"lessonId", "subject", "textbookId"};
        // Optional does not mean unchecked: once given, lessonId must be a whole number, and text
        // made of digits is not converted.
        QTest::newRow("review with a text lessonId")
            << "review" << QByteArray(R"({"textbookId":7,"subject":"数学","lessonId":"12"})") << false
            << QStringList();
        QTest::newRow("lessonPageNew without lesson_name")
            << "lessonPageNew" << QByteArray(R"({"lessonId":3,"subject":"数学"})") << false << QStringList();
        // The name must be there, as the row above shows, yet the page is given the id alone.
        QTest::newRow("lessonPageNew passes only the id")
            << "lessonPageNew" << QByteArray(R"({"lessonId":3,"lesson_name":"一","subject":"数学"})") << true
            << QStringList{"lessonId"};
        // Two of the four arguments reach the page. The other two, subject and lessonId, still
        // appear in the text the observer reports.
        QTest::newRow("breakthrough needs subject but does not pass it")
            << "breakthrough"
            << QByteArray(
                   R"({"textbookId":7,"subject":"数学","lessonId":12,"lessonsStatus":[{"id":1,"status":1}]})")
            << true << QStringList{"lessonsStatus", "textbookId"};
        QTest::newRow("breakthrough without subject")
            << "breakthrough" << QByteArray(R"({"textbookId":7,"lessonsStatus":[]})") << false
            << QStringList();
        QTest::newRow("breakthrough with lessonsStatus not a list")
            << "breakthrough" << QByteArray(R"({"textbookId":7,"subject":"数学","lessonsStatus":{}})")
            << false << QStringList();
        QTest::newRow("breakthroughAnswer")
            << "breakthroughAnswer" << QByteArray(R"({"id":5,"type":2,"name":"专属练习"})") << true
            << QStringList{"id", "name", "type"};
        QTest::newRow("earlier page with a text id")
            << "lessonNew" << QByteArray(R"({"lessonId":"3"})") << false << QStringList();
        QTest::newRow("arguments that are not a map")
            << "lessonList" << QByteArray(R"([3])") << false << QStringList();
        QTest::newRow("no arguments where some are needed")
            << "lesson" << QByteArray("null") << false << QStringList();
        QTest::newRow("a page that reads none ignores what it gets")
            << "login" << QByteArray(R"([1])") << true << QStringList();
        QTest::newRow("the empty route") << "/" << QByteArray("null") << true << QStringList();
        QTest::newRow("an unknown route") << "nowhere" << QByteArray("null") << false << QStringList();
    }

    void routeChecks()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, arguments);
        QFETCH(bool, built);
        QFETCH(QStringList, passedOn);
        QVariantMap properties;
        QString error;
        QCOMPARE(RouteTable::build(route, Json::parse(arguments.toStdString()), &properties, &error), built);
        if (built)
            QCOMPARE(properties.keys(), passedOn);
        else
            QVERIFY(!error.isEmpty());
    }

    void tableHoldsTwelveRoutesInOrder()
    {
        QStringList names;
        for (const auto &r : RouteTable::routes())
            names.append(r.name);
        QCOMPARE(names, (QStringList{"/", "login", "index", "list", "lesson", "review", "lessonWindows",
                                     "breakthrough", "breakthroughAnswer", "lessonNew", "lessonList",
                                     "lessonPageNew"}));
    }

    void refusedPushChangesNothing()
    {
        QVERIFY(nav.pushNamed("login"));
        QVERIFY(waitReports(1));
        // Capturing starts after the accepted push, so the message looked for belongs to the
        // refused one.
        MessageCapture messages;
        QVERIFY(!nav.pushNamed("list",
                               args(R"({"sectionId":2.0,"subjectId":2,"isShowInfo":true,"subject":"x"})")));
        QVERIFY(messages.contains("Type error"));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(MyNavigatorObserver::instance().currentPage(), std::optional<QString>("login"));
        // There is nothing to wait for when the right result is no report, so a stray one is given
        // 100 ms to arrive. The one counted is that of the login page.
        QTest::qWait(100);
        QCOMPARE(reports().size(), 1);
    }

    // Every id a route carries is a whole number of any size. Pushed from QML, where it is a
    // JavaScript number, it reaches the page's properties, the "enter" report's options and its
    // records as the very number: up to 2^53, the largest a JavaScript number holds exactly.
    void idsOfAnySizeFromQml_data() { addIdsOfAnySize(); }

    void idsOfAnySizeFromQml()
    {
        QFETCH(qint64, id);
        const QString n = QString::number(id);
        // idKeys names the ids expected among the page's properties, which can be fewer than those
        // in the arguments: breakthrough also carries lessonId, but that key is not passed on.
        struct Push
        {
            const char *route;
            QString arguments; // a JavaScript object, `n` standing for the id
            QStringList idKeys;
        };
        const QList<Push> pushes{
            {"list",
             "{sectionId: n, subjectId: n, isShowInfo: true, subject: '初中数学'}",
             {"sectionId", "subjectId"}},
            {"lessonPageNew", "{lessonId: n, lesson_name: '有理数', subject: '数学'}", {"lessonId"}},
            {"review", "{textbookId: n, subject: '数学', lessonId: n}", {"textbookId", "lessonId"}},
            {"breakthrough",
             "{textbookId: n, subject: '数学', lessonId: n, lessonsStatus: [{id: n, status: 1}]}",
             {"textbookId"}},
            {"breakthroughAnswer", "{id: n, type: 2, name: '专属练习'}", {"id"}},
            {"lesson", "{lessonId: n}", {"lessonId"}},
            {"lessonNew", "{lessonId: n}", {"lessonId"}},
            {"lessonWindows", "{lessonId: n}", {"lessonId"}},
            {"lessonList", "{lessonId: n}", {"lessonId"}},
        };
        QJSEngine engine;
        // A double holds whole numbers exactly up to 2^53, so the cast loses nothing within that
        // range.
        engine.globalObject().setProperty("n", double(id));
        int sent = 0;
        for (const Push &push : pushes) {
            // Without the round brackets the engine would read the opening brace as the start of a
            // block and not as an object.
            const QJSValue arguments = engine.evaluate("(" + push.arguments + ")");
            QVERIFY2(nav.push(push.route, arguments), push.route);
            QCOMPARE(nav.topName(), QString::fromLatin1(push.route));
            for (const QString &key : push.idKeys)
                QCOMPARE(nav.top()->properties.value(key), QVariant::fromValue<qint64>(id));
            if (nav.topName() == QLatin1String("breakthrough")) {
                const QVariantList states = nav.top()->properties.value("lessonsStatus").toList();
                QCOMPARE(states.value(0).toMap().value("id"), QVariant::fromValue<qint64>(id));
            }
            // One report at a time: the next push waits for this one's answer.
            QVERIFY(waitReports(++sent));
            const Json report = reports().last();
            const QString options = json::text(report["options"]);
            // The report's text must hold the id as often as the script did. breakthrough gives 3:
            // textbookId, lessonId and the id in lessonsStatus. As that page gets no lessonId,
            // this also shows that the text comes from the pushed arguments and not from the
            // page's properties.
            QCOMPARE(options.count(n), push.arguments.count(QStringLiteral(": n")));
            // One arg() call fills both places, since it replaces each occurrence of %1. The list
            // at the end is cut off, and the values are strings that keep the blank after the
            // colon.
            if (nav.topName() == QLatin1String("breakthrough"))
                QCOMPARE(json::text(report["records"]),
                         QStringLiteral(R"({"textbookId":" %1","subject":" 数学","lessonId":" %1"})").arg(n));
        }
    }

    void argumentsText_data()
    {
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("text");
        QTest::newRow("list") << QByteArray(
                                     R"({"sectionId":1,"subjectId":2,"isShowInfo":false,"subject":"数学"})")
                              << "{sectionId: 1, subjectId: 2, isShowInfo: false, subject: 数学}";
        QTest::newRow("none") << QByteArray("null") << "null";
        QTest::newRow("empty map and list") << QByteArray(R"({"a":{},"b":[]})") << "{a: {}, b: []}";
        QTest::newRow("lists of maps")
            << QByteArray(R"({"lessonsStatus":[{"id":1,"status":0},{"id":2,"status":1}]})")
            << "{lessonsStatus: [{id: 1, status: 0}, {id: 2, status: 1}]}";
        // The point has to stay so that 2.0 does not read like the whole number 2, which the route
        // table treats as another type.
        QTest::newRow("a decimal keeps its point")
            << QByteArray(R"({"x":2.0,"y":0.5,"z":null})") << "{x: 2.0, y: 0.5, z: null}";
    }

    void argumentsText()
    {
        QFETCH(QByteArray, arguments);
        QFETCH(QString, text);
        QCOMPARE(MyNavigatorObserver::argumentsText(Json::parse(arguments.toStdString())), text);
    }

    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("records");
        // Records are made from the argument text, not from the arguments, so the types are gone:
        // the number 1 becomes a string of a blank and a 1.
        QTest::newRow("list")
            << "{sectionId: 1, subjectId: 2, isShowInfo: false, subject: 数学}"
            << R"({"sectionId":" 1","subjectId":" 2","isShowInfo":" false","subject":" 数学"})";
        // The text is cut where lessonsStatus begins, so its nested brackets and colons do not
        // spoil the rest. Three pairs remain: textbookId, subject and lessonId.
        QTest::newRow("breakthrough, cut before lessonsStatus")
            << "{textbookId: 7, subject: 数学, lessonId: 12, lessonsStatus: [{id: 1, status: 1}]}"
            << R"({"textbookId":" 7","subject":" 数学","lessonId":" 12"})";
        QTest::newRow("no arguments") << "null"
                                      << "{}";
        // A second colon and blank inside a value leaves the split unclear; the result is then the
        // empty object, not a guess at the value.
        QTest::newRow("a value holding \": \"") << "{subject: a: b}"
                                                << "{}";
        QTest::newRow("a nested list") << "{ids: [1, 2]}"
                                       << "{}";
        QTest::newRow("lessonsStatus first, nothing to cut at") << "{lessonsStatus: []}"
                                                                << "{}";
    }

    void records()
    {
        QFETCH(QString, text);
        QFETCH(QString, records);
        QCOMPARE(MyNavigatorObserver::_simpleConvertToValidJson(text), records);
    }

    void reportsOfPushesPopsAndDialogs()
    {
        // The old settings go before the new ones are made. Assigning alone would build the new
        // object first and destroy the old one after it.
        settings.reset();
        settings = std::make_unique<TempSettings>();
        StorageService::sp().setInt("loginId", 88);
        StorageService::sp().setString("device_uuid", "dev-1");
        const Json listArgs =
            args(R"({"sectionId":20,"subjectId":4,"isShowInfo":true,"subject":"初中物理"})");
        const QString listText = "{sectionId: 20, subjectId: 4, isShowInfo: true, subject: 初中物理}";
        const QString listRecords =
            R"({"sectionId":" 20","subjectId":" 4","isShowInfo":" true","subject":" 初中物理"})";

        nav.pushNamed("login");
        QVERIFY(waitReports(1));
        nav.pushNamed("index");
        QVERIFY(waitReports(2));
        nav.pushNamed("list", listArgs);
        QVERIFY(waitReports(3));
        const quint64 dialog = nav.showDialog("CustomDialog", {});
        QVERIFY(waitReports(4));
        // The open dialog counts as a page with an empty name and arguments null. Its report still
        // tells where it was opened, by naming the page below: list-dialog.
        QCOMPARE(MyNavigatorObserver::instance().currentPage(), std::optional<QString>(""));
        QCOMPARE(MyNavigatorObserver::instance().currentArguments(), std::optional<QString>("null"));
        nav.removeRoute(dialog);
        QVERIFY(waitReports(5));
        nav.pushNamed("lessonPageNew", args(R"({"lessonId":9,"lesson_name":"第一课","subject":"初中物理"})"));
        QVERIFY(waitReports(6));
        nav.pop();
        QVERIFY(waitReports(7));

        // Covering a page sends no exit: three pushes, a dialog, its removal, a push and a pop
        // make seven reports.
        const QList<Json> r = reports();
        auto report = [](int id, const char *type, const char *page, const QString &options,
                         const QString &records) {
            return MyNavigatorObserver::reportParams(id, type, "dev-1", page, options, records);
        };
        JCOMPARE(r[0], report(88, "enter", "login", "null", "{}"));
        JCOMPARE(r[1], report(88, "enter", "index", "null", "{}"));
        JCOMPARE(r[2], report(88, "enter", "list", listText, listRecords));
        JCOMPARE(r[3], report(88, "enter", "list-dialog", "null", "{}"));
        // An exit names what was left but carries the arguments of the page returned to, here
        // list. The last report follows the same rule.
        JCOMPARE(r[4], report(88, "exit", "list-dialog", listText, listRecords));
        JCOMPARE(r[5],
                 report(88, "enter", "lessonPageNew", "{lessonId: 9, lesson_name: 第一课, subject: 初中物理}",
                        R"({"lessonId":" 9","lesson_name":" 第一课","subject":" 初中物理"})"));
        JCOMPARE(r[6], report(88, "exit", "lessonPageNew", listText, listRecords));
    }

    void enterReportLeavesBeforeTheViewIsMade()
    {
        // Making a page's view can take most of a second; the report must not wait for it.
        struct Presenter : RoutePresenter
        {
            QList<bool> reportSent;
            bool present(NavEntry &, bool, QString *) override
            {
                reportSent.append(Agent::instance().isInFlight("tick"));
                return true;
            }
            void dismiss(NavEntry &, bool) override {}
        } presenter;
        nav.setPresenter(&presenter);
        // The presenter is a local object, so the navigator must let go of it even when a failed
        // check leaves the function early. The stack is emptied first, while the presenter is
        // still there to dismiss what is left.
        const auto restore = qScopeGuard([&] {
            nav.reset();
            nav.setPresenter(nullptr);
        });

        QVERIFY(nav.pushNamed("login"));
        QVERIFY(waitReports(1));
        QVERIFY(nav.showDialog("CustomDialog", {}) != 0);
        QVERIFY(waitReports(2));
        QCOMPARE(presenter.reportSent, QList<bool>({true, true}));
        QCOMPARE(MyNavigatorObserver::instance().currentPage(), std::optional<QString>(""));
    }

    void signOutPushSendsOneEnterAndNoExit()
    {
        nav.pushNamed("login");
        QVERIFY(waitReports(1));
        nav.pushNamed("index");
        QVERIFY(waitReports(2));
        nav.showDialog("CustomDialog", {});
        QVERIFY(waitReports(3));
        service.clearRequests();

        QVERIFY(nav.pushNamedAndRemoveAll("login"));
        QCOMPARE(nav.depth(), 1);
        // Three routes leave the stack here, login, index and the dialog, and none of them may
        // report an exit. The fixed wait gives such a report time to turn up, since its absence
        // cannot be waited for.
        QTest::qWait(200);
        const QList<Json> r = reports();
        QCOMPARE(r.size(), 1);
        JCOMPARE(r[0]["type"], Json("enter"));
        JCOMPARE(r[0]["page"], Json("login"));
        JCOMPARE(r[0]["id"], Json(0)); // no "loginId" stored
        JCOMPARE(r[0]["device_id"], Json(""));
    }

    void reportMeetingAnotherInFlightIsLost()
    {
        QList<FakeService::Exchange *> held;
        service.clearHandlers();
        service.onFunc("tick", [&](const Json &, FakeService::Exchange &x) { held.append(&x); });
        MessageCapture messages;
        // Three reports are raised with no wait between them, two enters and one exit. The first
        // stays unanswered, and the other two are dropped, not queued.
        nav.pushNamed("login");
        nav.pushNamed("index");
        nav.pop();
        QTRY_COMPARE(held.size(), 1);
        QTest::qWait(100);
        QCOMPARE(service.requestsFor("tick").size(), 1);
        QVERIFY(!messages.contains(QStringLiteral("计费数据异常")));
        // The held call is answered at last so that no tick stays in flight past the end of this
        // test.
        held[0]->replyJson(FakeService::functionReply("tick", Json::object(), std::nullopt));
        QTRY_VERIFY(!Agent::instance().isInFlight("tick"));
    }

    void popCallbackRunsWhileItsContextLives()
    {
        nav.pushNamed("login");
        int popped = 0;
        {
            QObject context;
            nav.pushNamed("index", Json(), &context, [&](const QVariant &) { ++popped; });
            nav.pop();
            QCOMPARE(popped, 1);
            // This route is pushed while the context lives and popped after the closing brace has
            // destroyed it, so the callback must not run and the count stays at 1.
            nav.pushNamed("index", Json(), &context, [&](const QVariant &) { ++popped; });
        }
        nav.pop();
        QCOMPARE(popped, 1);
    }

    void backActionPopsUnlessRefusedOrLast()
    {
        nav.pushNamed("login");
        QVERIFY(!nav.maybePop()); // the last route stays
        nav.pushNamed("index");
        QVERIFY(nav.maybePop());
        QCOMPARE(nav.topName(), QStringLiteral("login"));
    }
};

QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
