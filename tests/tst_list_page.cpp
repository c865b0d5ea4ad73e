/*
 * Drives a course list page the way taps would and checks what comes out: the route on top of the
 * navigator, the requests that reached a fake service, the toasts shown and the activity signals.
 * Before each row, init() resets the world and installs service handlers that read the test's
 * current reply data, so a test can change the next answer between two fetches. Most tests build a
 * loaded page with open(), call one of its tap methods, then either wait for an effect or wait a
 * short while to show that none came. Cases come from the "_data" functions, where an empty
 * expected value usually means that nothing should open, be sent or be said. Because the navigator
 * and the toast list are shared singletons, each row counts on starting from an empty state.
 */
#include "base/provider_create.h"
#include "base/storage_service.h"
#include "components/toast.h"
#include "pages/list_page_state.h"
#include "providers/login_provider.h"
#include "routes/navigator.h"
#include "tests/support/world.h"
#include "utils/agent.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// The course list page's actions over a holder fed by the fake service: what the header,
// the filter chips and the lesson cards open, send and say.
class TestListPage : public QObject
{
    Q_OBJECT

    World world;
    // The state is given a raw pointer to this holder, so the holder has to outlive it; whoever
    // drops both must reset the state first.
    std::unique_ptr<ListProvider> holder;
    std::unique_ptr<ListPageState> state;
    // Counts the page's activityCounted signals from the end of set-up on. It is rebuilt with each
    // page that open() makes.
    std::unique_ptr<QSignalSpy> activity;
    // The "lessonList" answer. The handler reads it when a request arrives, so changing it after
    // open() alters the next fetch and leaves the loaded page as it is.
    Json listData;
    // How a print request is answered. The registered handler calls through this member, so a test
    // can replace it at any moment without registering again.
    std::function<void(const Json &, FakeService::Exchange &)> printAnswer;
    Navigator &nav = Navigator::instance();

    // Lessons: open with a practice, open, closed with a tip, neither, closed without a tip.
    static Json fixture()
    {
        // Tests pick lessons by row, 0 to 4, so the order matters: row 2 is the closed lesson with
        // a tip. A filter option with "cnt" 0, such as version 103, is one the page refuses with a
        // toast, while grade 8 with "cnt" 8 can be chosen.
        return Json::parse(R"({
            "lessons": [
                {"id": 21, "no": "第1讲", "name": "有理数", "status": 1, "is_exercise": true},
                {"id": 22, "no": "第2讲", "name": "整式的加减", "status": 1, "is_exercise": false},
                {"id": 23, "no": "第3讲", "name": "一元一次方程", "status": 0, "tip": "本讲将于下周一开放"},
                {"id": 24, "no": "第4讲", "name": "实数", "status": 2, "tip": "本讲为直播回放"},
                {"id": 25, "no": "第5讲", "name": "相似", "status": 0}
            ],
            "versions": [{"id": 101, "name": "人教版", "cnt": 8}, {"id": 103, "name": "苏科版", "cnt": 0}],
            "grades": [{"id": 7, "name": "七年级", "cnt": 8}, {"id": 8, "name": "八年级", "cnt": 8}],
            "terms": [{"id": 1, "name": "上学期", "cnt": 8}, {"id": 2, "name": "下学期", "cnt": 0}],
            "types": [{"id": 1, "name": "同步班", "cnt": 8}, {"id": 3, "name": "冲刺班", "cnt": 0}],
            "version_id": 101, "grade_id": 7, "term_id": 1, "type_id": 1,
            "textbook": "人教版数学七年级上册", "textbook_id": 7, "subject": "初中数学", "id": 21
        })");
    }

    QStringList toasts() const
    {
        // Tests compare the whole list, so an unexpected extra toast fails them just as a missing
        // one does.
        QStringList list;
        for (const auto &e : ToastModel::instance().entries())
            list.append(e.msg);
        return list;
    }
    int listRequests() const { return int(world.service().requestsFor("lessonList").size()); }
    QList<Json> printRequests() const
    {
        // Holds the parameters of the print requests in the order of the service's record. An
        // empty list shows that a tap was stopped before it reached the service.
        QList<Json> list;
        for (const auto &r : world.service().requestsFor("PrintApply"))
            list.append(r.param());
        return list;
    }
    QString topName() const { return nav.topName(); }
    // Gives a null value when no page is open, so a comparison fails cleanly instead of reading
    // through a null route.
    Json topArguments() const { return nav.top() ? nav.top()->route.arguments : Json(); }

    // A course list page over `data`, loaded.
    bool open(const Json &data, bool isShowInfo = true, int sectionId = 20)
    {
        // Set before the provider exists, so that even its first fetch is answered with this data.
        listData = data;
        holder = std::make_unique<ListProvider>(sectionId, 2);
        state = std::make_unique<ListPageState>();
        state->setProvider(holder.get());
        state->setSectionId(sectionId);
        state->setIsShowInfo(isShowInfo);
        state->setSubject(QStringLiteral("初中数学"));
        // Created after the setters, so that count() reflects only what the test itself does to
        // the page.
        activity = std::make_unique<QSignalSpy>(state.get(), &ListPageState::activityCounted);
        // The world's clock moves only when told to, so the 500 ms are stepped here; the wait
        // below then runs the event loop for up to 5 seconds of real time.
        world.clock().advance(500ms);
        // True means that loading ended, not that it succeeded: a reply that can't be read also
        // gets here, with the holder's error() set. retryAfterAFailure() depends on that.
        return QTest::qWaitFor([&] { return !holder->loading(); }, 5000);
    }
    // Pass the request count read before the action that should reload. Both conditions are
    // needed: loading() is still false just before a fetch begins, and the count already rises
    // while the answer is on its way.
    bool reloaded(int requestsBefore)
    {
        return QTest::qWaitFor([&] { return listRequests() > requestsBefore && !holder->loading(); }, 5000);
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before every data row, not once per function. The handlers are
        // registered after the reset, so they belong to the fresh world.
        world.reset();
        world.service().onFunc("lessonList", [this](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("lessonList", listData, std::nullopt));
        });
        // Put back for each row because tests replace it, in one case with a lambda that refers to
        // a local list of that test.
        printAnswer = [](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply("PrintApply", Json::object(), std::nullopt));
        };
        world.service().onFunc("PrintApply",
                               [this](const Json &p, FakeService::Exchange &x) { printAnswer(p, x); });
    }

    void cleanup()
    {
        // The state goes before the holder it points to. Qt Test runs cleanup() after a failed row
        // as well, so the pointers may be null here, which reset() accepts.
        state.reset();
        holder.reset();
        activity.reset();
        world.tearDown();
    }

    void cardTaps_data()
    {
        // An empty route means no page opens and an empty toast means nothing is said. The row for
        // status 2 shows that the tip belongs to any lesson that isn't open, not just to status 0;
        // the last row shows that an open print panel blocks even an open lesson.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("panelOpen");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("toast");

        QTest::newRow("open lesson") << 0 << false << "lessonPageNew" << QString();
        QTest::newRow("closed lesson with a tip") << 2 << false << QString() << "本讲将于下周一开放";
        QTest::newRow("lesson neither open nor closed") << 3 << false << QString() << "本讲为直播回放";
        QTest::newRow("closed lesson without a tip") << 4 << false << QString() << QString();
        QTest::newRow("open lesson under its print panel") << 0 << true << QString() << QString();
    }

    void cardTaps()
    {
        QFETCH(int, row);
        QFETCH(bool, panelOpen);
        QFETCH(QString, route);
        QFETCH(QString, toast);
        QVERIFY(open(fixture()));
        // Opened before the countdown is lowered, so that the later return to 60 can come only
        // from the card tap.
        if (panelOpen)
            state->printButtonTapped(row);
        LoginProvider *login = ProviderCreate::get<LoginProvider>();
        // One step takes the countdown from 60 to 59. Without it the check for 60 after the tap
        // would pass even if the tap restarted nothing.
        login->cutDown();
        QCOMPARE(login->countdown(), 59);
        state->cardTapped(row);
        // The tap counts as activity even when it opens nothing, as in the rows for closed
        // lessons.
        QCOMPARE(activity->count(), 1);
        QCOMPARE(login->countdown(), 60); // the idle sign-out starts over
        QCOMPARE(topName(), route);
        const Json lessonArguments =
            Json::parse(R"({"lessonId":21,"lesson_name":"有理数","subject":"初中数学"})");
        if (!route.isEmpty())
            JCOMPARE(topArguments(), lessonArguments);
        QCOMPARE(toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        // printHide is the inverse of open, hence the negation. In the panel row this also checks
        // that the tap on the card didn't close the panel.
        QCOMPARE(!holder->printStates()[row].printHide, panelOpen);
    }

    // Service values go into the lesson route as the types it checks, or open nothing.
    void lessonRouteValues_data()
    {
        // Empty arguments stand for a lesson that must not open. A value is converted when nothing
        // is lost, so "21" and 21.0 both become 21, and it is refused otherwise.
        QTest::addColumn<QByteArray>("lesson");
        QTest::addColumn<QByteArray>("arguments");

        QTest::newRow("as sent") << QByteArray(R"({"id":21,"name":"有理数","status":1})")
                                 << QByteArray(
                                        R"({"lessonId":21,"lesson_name":"有理数","subject":"初中数学"})");
        QTest::newRow("id as text") << QByteArray(R"({"id":"21","name":"有理数","status":1})")
                                    << QByteArray(
                                           R"({"lessonId":21,"lesson_name":"有理数","subject":"初中数学"})");
        QTest::newRow("id as a whole decimal")
            << QByteArray(R"({"id":21.0,"name":"有理数","status":1})")
            << QByteArray(R"({"lessonId":21,"lesson_name":"有理数","subject":"初中数学"})");
        // 9007199254740991 is the top of the range in which a double holds each whole number
        // exactly. Written with ".0" it is read as a double, so this row checks that the largest
        // such id survives the way back to an integer.
        QTest::newRow("id 2^53 - 1 as a whole decimal")
            << QByteArray(R"({"id":9007199254740991.0,"name":"有理数","status":1})")
            << QByteArray(R"({"lessonId":9007199254740991,"lesson_name":"有理数","subject":"初中数学"})");
        // A number has one plain text form, so 85 is taken as "85". The null and the map further
        // down have none and stop the lesson from opening.
        QTest::newRow("name as a number")
            << QByteArray(R"({"id":21,"name":85,"status":1})")
            << QByteArray(R"({"lessonId":21,"lesson_name":"85","subject":"初中数学"})");
        // 21.5 is refused, not rounded: rounding would open some other lesson.
        QTest::newRow("id with a fraction")
            << QByteArray(R"({"id":21.5,"name":"有理数","status":1})") << QByteArray();
        QTest::newRow("id not a number")
            << QByteArray(R"({"id":"第一讲","name":"有理数","status":1})") << QByteArray();
        QTest::newRow("no id") << QByteArray(R"({"name":"有理数","status":1})") << QByteArray();
        QTest::newRow("name null") << QByteArray(R"({"id":21,"name":null,"status":1})") << QByteArray();
        QTest::newRow("name a map") << QByteArray(R"({"id":21,"name":{"zh":"有理数"},"status":1})")
                                    << QByteArray();
    }

    void lessonRouteValues()
    {
        QFETCH(QByteArray, lesson);
        QFETCH(QByteArray, arguments);
        Json data = fixture();
        // The lesson under test becomes the only one, so it is row 0 whatever its values are.
        data["lessons"] = Json::array({Json::parse(lesson.toStdString())});
        QVERIFY(open(data));
        // Has to exist before the tap, since it collects messages logged from here on.
        MessageCapture messages;
        state->cardTapped(0);
        if (arguments.isEmpty()) {
            QCOMPARE(nav.depth(), 0);
            // A refusal shows up as a logged message and an unchanged navigator. Checking the
            // message tells it apart from a tap that was ignored for another reason.
            QVERIFY(messages.contains("Lesson not opened"));
        } else {
            QCOMPARE(topName(), QStringLiteral("lessonPageNew"));
            JCOMPARE(topArguments(), Json::parse(arguments.toStdString()));
        }
    }

    void headerRouteValues_data()
    {
        // The textbook and the subject are required, but the lesson id is optional: without one
        // the route gets null. An id that is present still has to be a whole number, so 2.5 stops
        // the page from opening where no id at all would not.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QByteArray>("arguments");

        QTest::newRow("review book") << "review"
                                     << QByteArray(R"({"textbook_id":7,"subject":"初中数学","id":21})")
                                     << QByteArray(R"({"textbookId":7,"subject":"初中数学","lessonId":21})");
        QTest::newRow("review book without a lesson")
            << "review" << QByteArray(R"({"textbook_id":7,"subject":"初中数学"})")
            << QByteArray(R"({"textbookId":7,"subject":"初中数学","lessonId":null})");
        QTest::newRow("review book, ids as text")
            << "review" << QByteArray(R"({"textbook_id":"7","subject":"初中数学","id":"21"})")
            << QByteArray(R"({"textbookId":7,"subject":"初中数学","lessonId":21})");
        QTest::newRow("review book, subject a number")
            << "review" << QByteArray(R"({"textbook_id":7,"subject":2,"id":21})")
            << QByteArray(R"({"textbookId":7,"subject":"2","lessonId":21})");
        QTest::newRow("review book, textbook not a number")
            << "review" << QByteArray(R"({"textbook_id":"数学","subject":"初中数学","id":21})")
            << QByteArray();
        QTest::newRow("review book, no textbook")
            << "review" << QByteArray(R"({"subject":"初中数学","id":21})") << QByteArray();
        QTest::newRow("review book, lesson id a fraction")
            << "review" << QByteArray(R"({"textbook_id":7,"subject":"初中数学","id":2.5})") << QByteArray();
        QTest::newRow("practice")
            << "practice" << QByteArray(R"({"textbook_id":7,"subject":"初中数学","id":21})")
            << QByteArray(
                   R"({"textbookId":7,"subject":"初中数学","lessonId":21,"lessonsStatus":[{"id":21,"status":1},{"id":22,"status":0}]})");
        QTest::newRow("practice without a lesson")
            << "practice" << QByteArray(R"({"textbook_id":7.0,"subject":"初中数学"})")
            << QByteArray(
                   R"({"textbookId":7,"subject":"初中数学","lessonId":null,"lessonsStatus":[{"id":21,"status":1},{"id":22,"status":0}]})");
        // open() gives the page a subject of its own, and still nothing opens here. The route's
        // subject is therefore taken from the list's data, with no fallback to the page's.
        QTest::newRow("practice, no subject")
            << "practice" << QByteArray(R"({"textbook_id":7,"id":21})") << QByteArray();
    }

    void headerRouteValues()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, values);
        QFETCH(QByteArray, arguments);
        Json data = Json::parse(values.toStdString());
        // One lesson is open because the practice is refused with a toast when none is, and that
        // would hide the checks on the other values. Both lessons carry just an id and a status,
        // so the expected "lessonsStatus" equals them.
        data["lessons"] = Json::parse(R"([{"id":21,"status":1},{"id":22,"status":0}])");
        QVERIFY(open(data));
        MessageCapture messages;
        if (button == QLatin1String("review"))
            state->reviewBookTapped();
        else
            state->practiceTapped();
        // Counted before anyone knows whether the route can be built, so refused values give 1 as
        // well.
        QCOMPARE(activity->count(), 1);
        if (arguments.isEmpty()) {
            QCOMPARE(nav.depth(), 0);
            // The shared part of the message, since either button may have logged it.
            QVERIFY(messages.contains("not opened"));
        } else {
            QCOMPARE(topName(), button == QLatin1String("review") ? QStringLiteral("review")
                                                                  : QStringLiteral("breakthrough"));
            JCOMPARE(topArguments(), Json::parse(arguments.toStdString()));
        }
    }

    // The service's ids are whole numbers of any size: every id of the list's data reaches the
    // routes it opens, the print request and the next fetch as it came, never cut to 32 bits.
    void idsOfAnySize_data() { addIdsOfAnySize(); }

    // Goes through the page's exits one after another on a single page and pops each route before
    // the next tap. The order matters: a step that starts a fetch is waited for, so the next one
    // works on settled data.
    void idsOfAnySize()
    {
        QFETCH(qint64, id);
        const qint64 other = id - 1; // a second lesson and filter choice, still exact in QML
        listData = fixture();
        // The first lesson sends its id as a number and the second as decimal text, so both forms
        // the service uses are covered. The second is closed and serves only to be passed along.
        listData["lessons"] = Json::array(
            {Json{{"id", id}, {"no", "第1讲"}, {"name", "有理数"}, {"status", 1}, {"is_exercise", true}},
             Json{{"id", json::str(QString::number(other))},
                  {"no", "第2讲"},
                  {"name", "实数"},
                  {"status", 0}}});
        listData["versions"] = Json::array({Json{{"id", id}, {"name", "人教版"}, {"cnt", 8}},
                                            Json{{"id", other}, {"name", "北师大版"}, {"cnt", 8}}});
        listData["version_id"] = id;
        listData["textbook_id"] = json::str(QString::number(id)); // decimal text, as the home page has it
        listData["id"] = id;
        // Built by hand because open() takes an int section and a fixed subject of 2, either of
        // which would keep large ids out of this test.
        holder = std::make_unique<ListProvider>(id, other);
        state = std::make_unique<ListPageState>();
        state->setProvider(holder.get());
        state->setSectionId(id);
        state->setSubject(QStringLiteral("初中数学"));
        world.clock().advance(500ms);
        QTRY_VERIFY(!holder->loading());
        QCOMPARE(holder->sectionId(), id);
        QCOMPARE(holder->subjectId(), other);
        QCOMPARE(state->sectionId(), id);
        const Json first = world.service().requestsFor("lessonList").last().param();
        // Section and subject differ by one, so swapping them would be noticed, and so would a
        // loss of precision in the last digit.
        JCOMPARE(first["section_id"], Json(id));
        JCOMPARE(first["subject_id"], Json(other));
        QCOMPARE(holder->versionId(), id);

        state->cardTapped(0);
        QCOMPARE(topName(), QStringLiteral("lessonPageNew"));
        JCOMPARE(topArguments()["lessonId"], Json(id));
        // The page's property is checked as well as the route's JSON: an id could stay whole in
        // the arguments and still be cut on its way into the property.
        QCOMPARE(nav.top()->properties.value("lessonId"), QVariant::fromValue<qint64>(id));
        QVERIFY(nav.pop());
        QTRY_VERIFY(!holder->loading()); // back from the lesson: the list is fetched again

        state->reviewBookTapped();
        QCOMPARE(topName(), QStringLiteral("review"));
        JCOMPARE(topArguments(), (Json{{"textbookId", id}, {"subject", "初中数学"}, {"lessonId", id}}));
        QCOMPARE(nav.top()->properties.value("textbookId"), QVariant::fromValue<qint64>(id));
        QCOMPARE(nav.top()->properties.value("lessonId"), QVariant::fromValue<qint64>(id));
        // No wait follows this pop, because coming back from the review book fetches nothing;
        // returnsReload() holds that rule.
        QVERIFY(nav.pop());

        // The route's own ids become numbers, but those inside "lessonsStatus" are handed on
        // untouched, so the second lesson's id is still text there.
        state->practiceTapped();
        QCOMPARE(topName(), QStringLiteral("breakthrough"));
        JCOMPARE(topArguments()["textbookId"], Json(id));
        // The practice gets the lesson states as the list has them.
        JCOMPARE(topArguments()["lessonsStatus"],
                 Json::array({Json{{"id", id}, {"status", 1}},
                              Json{{"id", json::str(QString::number(other))}, {"status", 0}}}));
        QCOMPARE(nav.top()->properties.value("textbookId"), QVariant::fromValue<qint64>(id));
        QVERIFY(nav.pop());
        QTRY_VERIFY(!holder->loading()); // back from the practice: the list is fetched again

        state->printButtonTapped(0);
        state->printTapped(0);
        QTRY_COMPARE(printRequests().size(), 1);
        JCOMPARE(printRequests().first()["id"], Json(id));
        // isPrinting() takes a lesson id, not a row, so a shortened id would break it too. The
        // wait also lets the print finish before the filter is tapped.
        QTRY_VERIFY(!state->isPrinting(id));

        const int before = listRequests();
        // Option 1 is the version whose id is one lower. Its "cnt" is 8, so the tap leads to a
        // fetch and not to a toast.
        state->chipTapped(QStringLiteral("versions"), 1);
        QVERIFY(reloaded(before));
        JCOMPARE(world.service().requestsFor("lessonList").last().param()["version_id"], Json(other));
    }

    void practiceWithNothingOpen_data()
    {
        // Empty bytes mean the "lessons" key is removed altogether, which differs from "[]", where
        // the key is there with no entries.
        QTest::addColumn<QByteArray>("lessons");
        QTest::newRow("every lesson closed") << QByteArray(R"([{"id":1,"status":0},{"id":2,"status":0}])");
        QTest::newRow("no lessons") << QByteArray("[]");
        QTest::newRow("lessons absent") << QByteArray();
    }

    void practiceWithNothingOpen()
    {
        QFETCH(QByteArray, lessons);
        Json data = fixture();
        if (lessons.isEmpty())
            data.erase("lessons");
        else
            data["lessons"] = Json::parse(lessons.toStdString());
        // Textbook and subject keep their valid values from the fixture, so the lessons are the
        // only reason left for a refusal.
        QVERIFY(open(data));
        state->practiceTapped();
        // The tap still counts as activity, though all it brings is a toast.
        QCOMPARE(activity->count(), 1);
        QCOMPARE(toasts(), QStringList{"暂未开放"});
        QCOMPARE(nav.depth(), 0);
    }

    void returnsReload_data()
    {
        // Only the lesson and the practice are followed by a new fetch when the user comes back.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("reload");
        QTest::newRow("lesson") << "lesson" << true;
        QTest::newRow("practice") << "practice" << true;
        QTest::newRow("review book") << "review" << false;
    }

    void returnsReload()
    {
        QFETCH(QString, way);
        QFETCH(bool, reload);
        QVERIFY(open(fixture()));
        if (way == QLatin1String("lesson"))
            state->cardTapped(0);
        else if (way == QLatin1String("practice"))
            state->practiceTapped();
        else
            state->reviewBookTapped();
        QCOMPARE(nav.depth(), 1);
        // Read after the page was opened and before it is left, so that only requests caused by
        // the return are counted.
        const int before = listRequests();
        QVERIFY(nav.pop());
        if (reload) {
            QVERIFY(reloaded(before));
        } else {
            // A fetch would start from the event loop, so comparing at once would prove nothing.
            // The wait gives it time to appear.
            QTest::qWait(200);
            QCOMPARE(listRequests(), before);
        }
    }

    void returnToAPageThatIsGoneReloadsNothing()
    {
        QVERIFY(open(fixture()));
        state->cardTapped(0);
        const int before = listRequests();
        // The page goes away while the lesson it opened is still on top. Whatever it arranged for
        // the return must not touch the deleted state or holder when pop() runs.
        state.reset();
        holder.reset();
        QVERIFY(nav.pop());
        QTest::qWait(100);
        QCOMPARE(listRequests(), before);
    }

    void preparationMode_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toast");
        QTest::newRow("review book") << "review"
                                     << "备课模式下，暂不支持【错题本】";
        QTest::newRow("practice") << "practice"
                                  << "备课模式下，暂不支持【强化练习】";
        QTest::newRow("print") << "print"
                               << "备课模式下，暂不支持【打印】";
    }

    void preparationMode()
    {
        QFETCH(QString, button);
        QFETCH(QString, toast);
        // Stored before open(), because a page reads the setting once and ignores later changes.
        StorageService::sp().setBool("isPreparation", true);
        QVERIFY(open(fixture()));
        QVERIFY(state->isPreparation());
        if (button == QLatin1String("review"))
            state->reviewBookTapped();
        else if (button == QLatin1String("practice"))
            state->practiceTapped();
        else
            state->printButtonTapped(0);
        QCOMPARE(toasts(), QStringList{toast});
        // Blocked buttons don't count as activity, whereas the same header buttons count once
        // outside this mode.
        QCOMPARE(activity->count(), 0);
        QCOMPARE(nav.depth(), 0);
        // Checked in all three rows, but it is the print row that needs it: the toast replaces the
        // panel.
        QVERIFY(holder->printStates()[0].printHide);

        // Lessons still open.
        state->cardTapped(0);
        QCOMPARE(topName(), QStringLiteral("lessonPageNew"));
    }

    void preparationIsReadOncePerPage()
    {
        QVERIFY(open(fixture()));
        // Changed after the page was built, so the page keeps the value it started with.
        StorageService::sp().setBool("isPreparation", true);
        QVERIFY(!state->isPreparation());
        StorageService::sp().setString("isPreparation", "true"); // not a boolean: counts as off
        // A fresh page reads the store again, so the false comes from the stored text "true" and
        // not from a remembered value.
        QVERIFY(!ListPageState().isPreparation());
    }

    void chips_data()
    {
        // An empty key marks a refused option; otherwise "key" and "sent" name the request
        // parameter and the id expected in it. Refused options are those with "cnt" 0 in the
        // fixture, and each row kind has its own wording.
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("sent");

        QTest::newRow("class type not open") << "types" << 1 << "该班型暂未开放" << QByteArray() << 0;
        QTest::newRow("term not open") << "terms" << 1 << "该学期暂未开放" << QByteArray() << 0;
        QTest::newRow("version not open") << "versions" << 1 << "该版本暂未开放" << QByteArray() << 0;
        QTest::newRow("a grade") << "grades" << 1 << QString() << QByteArray("grade_id") << 8;
        // Tapping the option already chosen isn't skipped: it fetches again with the same id, 7.
        QTest::newRow("the chosen grade again") << "grades" << 0 << QString() << QByteArray("grade_id") << 7;
    }

    void chips()
    {
        QFETCH(QString, row);
        QFETCH(int, option);
        QFETCH(QString, toast);
        QFETCH(QByteArray, key);
        QFETCH(int, sent);
        QVERIFY(open(fixture()));
        const int before = listRequests();
        state->chipTapped(row, option);
        if (key.isEmpty()) {
            QCOMPARE(toasts(), QStringList{toast});
            // Leaves time for a request to show up before its absence is checked.
            QTest::qWait(100);
            QCOMPARE(listRequests(), before);
        } else {
            QVERIFY(reloaded(before));
            const Json params = world.service().requestsFor("lessonList").last().param();
            JCOMPARE(params[key.toStdString()], Json(sent));
            // The tap changes one choice and the request still carries the others, here version
            // 101 beside the new grade.
            JCOMPARE(params["version_id"], Json(101));
            QVERIFY(toasts().isEmpty());
        }
        // Filter taps never add to the activity count in these rows, fetch or no fetch.
        QCOMPARE(activity->count(), 0);
    }

    void filterRowsAndTheirHighlight()
    {
        Json data = fixture();
        // One list is empty and the other is missing, and both lose their row. What remains is
        // versions at row 0 and types at row 1.
        data["grades"] = Json::array();
        data.erase("terms");
        QVERIFY(open(data));
        ListFilterModel *rows = state->filters();
        QTRY_COMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->index(0).data(ListFilterModel::KeyRole).toString(), QStringLiteral("versions"));
        QCOMPARE(rows->index(0).data(ListFilterModel::LabelRole).toString(), QStringLiteral("版本"));
        QCOMPARE(rows->index(1).data(ListFilterModel::KeyRole).toString(), QStringLiteral("types"));
        auto *chips = rows->index(1).data(ListFilterModel::ChipsRole).value<ListChipModel *>();
        QVERIFY(chips);
        QCOMPARE(chips->rowCount(), 2);
        // "type_id" is 1 in the fixture and the first type has id 1, so chip 0 is highlighted.
        QCOMPARE(chips->index(0).data(ListChipModel::SelectedRole).toBool(), true);
        QCOMPARE(chips->index(1).data(ListChipModel::SelectedRole).toBool(), false);

        // The highlight follows the ids of the reply, not the chip tapped.
        listData["type_id"] = 3;
        const int before = listRequests();
        // Chip 0 is tapped while the next reply says type 3, which is chip 1. If the page
        // highlighted the tapped chip by itself, the wait below would never succeed.
        state->chipTapped("types", 0);
        QVERIFY(reloaded(before));
        // The chip model is looked up again on each try instead of using the earlier pointer, so
        // the check doesn't depend on that object surviving the reload.
        QTRY_VERIFY(state->filters()->rowCount() == 2 && state->filters()
                                                             ->index(1)
                                                             .data(ListFilterModel::ChipsRole)
                                                             .value<ListChipModel *>()
                                                             ->index(1)
                                                             .data(ListChipModel::SelectedRole)
                                                             .toBool());
    }

    void printButton_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("isShowInfo");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("toast");
        QTest::newRow("open lesson") << 0 << true << true << QString();
        // Row 2 has a tip of its own, yet the print button answers with the general wording. The
        // tip belongs to taps on the card.
        QTest::newRow("closed lesson") << 2 << true << false << "暂未开放";
        QTest::newRow("lesson neither open nor closed") << 3 << true << false << "暂未开放";
        // The lesson is open, so only isShowInfo being false keeps the panel shut, and it does so
        // without a toast.
        QTest::newRow("without learning information") << 0 << false << false << QString();
    }

    void printButton()
    {
        QFETCH(int, row);
        QFETCH(bool, isShowInfo);
        QFETCH(bool, opens);
        QFETCH(QString, toast);
        QVERIFY(open(fixture(), isShowInfo));
        state->printButtonTapped(row);
        QCOMPARE(!holder->printStates()[row].printHide, opens);
        QCOMPARE(toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(activity->count(), 0);
        if (opens) {
            // The same method opens and closes, so a second call on the row has to bring printHide
            // back to true.
            state->printButtonTapped(row); // and closes again
            QVERIFY(holder->printStates()[row].printHide);
        }
    }

    // The order in which choices are ticked is the order the request names them.
    void printSelection_data()
    {
        // Taps are applied to the lesson's default choices. An empty "types" means that nothing is
        // left to print and no request may go out.
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("types");

        // Only a lesson whose "is_exercise" is true starts with "standard" ticked; row 1 starts
        // with the other two.
        QTest::newRow("defaults of a lesson with a practice")
            << 0 << QStringList() << R"(["textbook","exam","standard"])";
        QTest::newRow("defaults") << 1 << QStringList() << R"(["textbook","exam"])";
        // From textbook, exam the first tap leaves exam and the second appends textbook, giving
        // exam, textbook.
        QTest::newRow("textbook unticked and ticked again goes last")
            << 1 << QStringList{"textbook", "textbook"} << R"(["exam","textbook"])";
        // From textbook, exam, standard the taps leave textbook, exam, then textbook alone, then
        // textbook, standard. Ticking appends at the end and does not return a choice to its old
        // place.
        QTest::newRow("practice moved behind the textbook")
            << 0 << QStringList{"standard", "exam", "standard"} << R"(["textbook","standard"])";
        QTest::newRow("only the quiz") << 0 << QStringList{"textbook", "standard"} << R"(["exam"])";
        QTest::newRow("everything unticked") << 1 << QStringList{"textbook", "exam"} << QString();
    }

    void printSelection()
    {
        QFETCH(int, row);
        QFETCH(QStringList, taps);
        QFETCH(QString, types);
        QVERIFY(open(fixture()));
        state->printButtonTapped(row);
        for (const QString &material : taps)
            state->choiceTapped(row, material);
        state->printTapped(row);
        if (types.isEmpty()) {
            QCOMPARE(toasts(), QStringList{"请选择打印内容。"});
            QTest::qWait(100);
            QCOMPARE(printRequests().size(), 0);
            // The panel stays open so that the user can tick something and try again.
            QVERIFY(!holder->printStates()[row].printHide);
            return;
        }
        QTRY_COMPARE(printRequests().size(), 1);
        Json expected = Json::object();
        expected["id"] = row == 0 ? 21 : 22;
        // The list travels as one string holding JSON text, not as a JSON array, so spacing and
        // order have to match exactly.
        expected["types"] = json::str(types);
        JCOMPARE(printRequests().first(), expected);
    }

    // A print request waits for its answer; the toast tells what became of it.
    void printOutcomes_data()
    {
        QTest::addColumn<QByteArray>("answer"); // the reply's JSON, or "drop"
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("panelCloses");

        // The inner data is not needed for success: the next row leaves it out and is accepted
        // too.
        QTest::newRow("accepted") << QByteArray(R"({"status":200,"data":{"PrintApply":{"data":{}}}})")
                                  << "提交成功，请在管理系统确认打印" << true;
        QTest::newRow("accepted without data") << QByteArray(R"({"status":200,"data":{"PrintApply":{}}})")
                                               << "提交成功，请在管理系统确认打印" << true;
        // A nonzero "errno" makes it a refusal. Its "errMsg" is shown as it stands, and without
        // one the general failure text takes its place.
        QTest::newRow("refused with a reason")
            << QByteArray(R"({"status":200,"data":{"PrintApply":{"errno":5,"errMsg":"打印机离线"}}})")
            << "打印机离线" << false;
        QTest::newRow("refused without a reason")
            << QByteArray(R"({"status":200,"data":{"PrintApply":{"errno":5}}})") << "提交失败，请稍后再试"
            << false;
        // The bytes are sent with HTTP status 200, so the failure is recognised by the 503 inside
        // the body, whose message is shown.
        QTest::newRow("service down")
            << QByteArray(R"({"status":503,"message":"系统维护中"})") << "系统维护中" << false;
        QTest::newRow("unreadable reply") << QByteArray("not json") << "提交失败，请稍后再试" << false;
        QTest::newRow("connection lost") << QByteArray("drop") << "提交失败，请稍后再试" << false;
    }

    void printOutcomes()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        QFETCH(bool, panelCloses);
        // The answer is copied into the lambda, which runs later, when the request reaches the
        // service.
        printAnswer = [answer](const Json &, FakeService::Exchange &x) {
            if (answer == "drop")
                x.drop();
            else
                x.reply(200, answer);
        };
        QVERIFY(open(fixture()));
        state->printButtonTapped(0);
        // Moves the selection away from the defaults, so that the later check can tell kept
        // choices from restored ones.
        state->choiceTapped(0, "standard");
        state->printTapped(0);
        // Runs before control returns to the event loop, so no answer can have arrived yet.
        QVERIFY(toasts().isEmpty()); // nothing is said before the answer
        QTRY_COMPARE(toasts(), QStringList{toast});
        QCOMPARE(holder->printStates()[0].printHide, panelCloses);
        // The choices survive each outcome, even an accepted print that closes the panel.
        QCOMPARE(holder->printStates()[0].selected, (QStringList{"textbook", "exam"}));
        // The mark is cleared after failures too; otherwise the lesson could not be printed again.
        QVERIFY(!state->isPrinting(21));
    }

    void secondPrintWhileOneIsOut()
    {
        // Keeps the unanswered exchanges, so the test decides when the first print ends.
        QList<FakeService::Exchange *> held;
        printAnswer = [&](const Json &, FakeService::Exchange &x) { held.append(&x); };
        QVERIFY(open(fixture()));
        state->printButtonTapped(0);
        state->printButtonTapped(1);
        state->printTapped(0);
        // Waits until the first request has arrived, so the taps that follow are certain to meet
        // one still under way.
        QTRY_COMPARE(held.size(), 1);
        QVERIFY(state->isPrinting(21));

        state->printTapped(0); // the same lesson: waits for its first answer
        state->printTapped(1); // another lesson: the client refuses a second call at once
        // Exactly one toast is expected for two taps: the one on lesson 22 fails, while the
        // repeated one on lesson 21 is passed over in silence.
        QTRY_COMPARE(toasts(), QStringList{"提交失败，请稍后再试"});
        QCOMPARE(printRequests().size(), 1);
        // A refused call leaves its panel open, just like a failed answer.
        QVERIFY(!holder->printStates()[1].printHide);

        held.first()->replyJson(FakeService::functionReply("PrintApply", Json::object(), std::nullopt));
        // The list now holds the earlier failure and the new success, which is why the size is
        // checked first and then the last entry.
        QTRY_COMPARE(toasts().size(), 2);
        QCOMPARE(toasts().last(), QStringLiteral("提交成功，请在管理系统确认打印"));
        QVERIFY(holder->printStates()[0].printHide);
        QVERIFY(!state->isPrinting(21));
    }

    void closedPanelKeepsTheChoices()
    {
        QVERIFY(open(fixture()));
        state->printButtonTapped(0);
        // Unticks the quiz, leaving textbook and standard, a selection that differs from the three
        // defaults of row 0.
        state->choiceTapped(0, "exam");
        state->closePrintPanel(0);
        QVERIFY(holder->printStates()[0].printHide);
        QCOMPARE(holder->printStates()[0].selected, (QStringList{"textbook", "standard"}));
        state->printButtonTapped(0);
        QCOMPARE(holder->printStates()[0].selected, (QStringList{"textbook", "standard"}));

        // A reload closes every panel and restores the defaults.
        const int before = listRequests();
        // retry() fetches again even though the page shows no error, which makes it a simple way
        // to force a reload here.
        state->retry();
        QVERIFY(reloaded(before));
        QVERIFY(holder->printStates()[0].printHide);
        QCOMPARE(holder->printStates()[0].selected, (QStringList{"textbook", "exam", "standard"}));
    }

    void printChangesUpdateOnlyTheirCard()
    {
        QVERIFY(open(fixture()));
        LessonListModel *cards = state->lessons();
        // The cards are filled before the spies are attached, so the first load doesn't count
        // among their signals.
        QTRY_COMPARE(cards->rowCount(), 5);
        QSignalSpy changed(cards, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(cards, &QAbstractItemModel::modelReset);
        QSignalSpy removed(cards, &QAbstractItemModel::rowsRemoved);

        state->printButtonTapped(1);
        QTRY_COMPARE(changed.count(), 1);
        // Arguments 0 and 1 are the first and last index of the changed range. Both must be row 1,
        // or other cards would be redrawn as well.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QVERIFY(cards->index(1).data(LessonListModel::PrintOpenRole).toBool());
        state->choiceTapped(1, "textbook");
        QTRY_COMPARE(changed.count(), 2);
        const QVariantList choices = cards->index(1).data(LessonListModel::ChoicesRole).toList();
        QCOMPARE(choices.size(), 2);
        // An unticked choice keeps its place in the card's list; only the order in the request
        // follows the ticking.
        QCOMPARE(choices[0].toMap().value("material").toString(), QStringLiteral("textbook"));
        QCOMPARE(choices[0].toMap().value("selected").toBool(), false);

        // New data of the same length updates the cards in place: only the card whose lesson
        // changed hears of it.
        listData["lessons"][4]["name"] = "第五讲（新）";
        const int before = listRequests();
        state->retry();
        QVERIFY(reloaded(before));
        // At least one more signal, not exactly one: the reload also closes the panel on row 1 and
        // restores its choices, which may be reported separately.
        QTRY_VERIFY(changed.count() >= 3);
        const auto touches = [&](int row) {
            // Skips the two signals of the print taps. A row counts as touched when it lies inside
            // a signal's range, so one signal for rows 0 to 4 would also touch row 0 and fail the
            // test.
            for (const QList<QVariant> &signal : changed.mid(2)) {
                if (signal.at(0).toModelIndex().row() <= row && row <= signal.at(1).toModelIndex().row())
                    return true;
            }
            return false;
        };
        QVERIFY(touches(4));
        QVERIFY(!touches(0));
        QCOMPARE(cards->index(4).data(LessonListModel::NameRole).toString(), QStringLiteral("第五讲（新）"));
        // A reset or a removal would make a view rebuild its cards, so an update in place must
        // send neither.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(removed.count(), 0);
    }

    void headerButtons_data()
    {
        // The buttons need both section 20 and isShowInfo; each of the two alone is covered by a
        // row that hides them.
        QTest::addColumn<int>("sectionId");
        QTest::addColumn<bool>("isShowInfo");
        QTest::addColumn<bool>("shown");
        QTest::newRow("junior high with information") << 20 << true << true;
        QTest::newRow("junior high English") << 20 << false << false;
        QTest::newRow("senior high") << 30 << false << false;
        QTest::newRow("senior high asked for information") << 30 << true << false;
    }

    void headerButtons()
    {
        QFETCH(int, sectionId);
        QFETCH(bool, isShowInfo);
        QFETCH(bool, shown);
        // A bare page without a provider is enough, as the answer depends on these two settings
        // and not on loaded data.
        ListPageState page;
        page.setSectionId(sectionId);
        page.setIsShowInfo(isShowInfo);
        QCOMPARE(page.showHeaderButtons(), shown);
    }

    void titleAndCardPicture()
    {
        Json data = fixture();
        // The title comes from this value, and without it the title is empty instead of falling
        // back to the subject.
        data.erase("textbook");
        QVERIFY(open(data));
        QCOMPARE(state->title(), QString());
        QCOMPARE(state->cardPicture(), QStringLiteral("qrc:/assets/images/lesson/lesson-item-2.png"));
    }

    void backAndCloseLeaveThePage_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("back") << false;
        QTest::newRow("error panel's close") << true;
    }

    void backAndCloseLeaveThePage()
    {
        QFETCH(bool, close);
        // Something has to lie beneath the list, so that leaving it can be seen as a return to
        // "index".
        QVERIFY(nav.pushNamed("index"));
        const Json listArguments =
            Json::parse(R"({"sectionId":20,"subjectId":2,"isShowInfo":true,"subject":"初中数学"})");
        QVERIFY(nav.pushNamed("list", listArguments));
        QVERIFY(open(fixture()));
        // open() builds the state apart from the navigator, so the state has to be told which
        // route is its own before it can leave it.
        state->setRouteId(int(nav.top()->route.id));
        if (close)
            state->closePage();
        else
            state->back();
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(topName(), QStringLiteral("index"));
    }

    void retryAfterAFailure()
    {
        // A plain string stands where an object is expected. Loading still ends, so open()
        // succeeds and the failure is found in error().
        QVERIFY(open(Json("unreadable")));
        QVERIFY(holder->error());
        // Replaced before retry(), so the same handler now sends a readable list.
        listData = fixture();
        const int before = listRequests();
        state->retry();
        QVERIFY(reloaded(before));
        QVERIFY(!holder->error());
        // Waits for the cards themselves, since an end to the error doesn't yet prove that the
        // model was filled.
        QTRY_COMPARE(state->lessons()->rowCount(), 5);
    }
};

// Runs the tests with a core application and no GUI. The include after it brings in the moc
// output, needed because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestListPage)
#include "tst_list_page.moc"
