/*
 * Runs the practice page's state and its shared data holder against a scripted service and checks
 * both ends: the requests that go out and what the holder, cards, lesson list, toasts and routes
 * show afterwards. A case sets up replies or holds requests back, builds a page, starts a load or
 * a tap, and waits for it to settle before comparing. The holder and the navigator are shared
 * objects that outlive a single case, so init() resets the world and cleanup() drops the page
 * before tearing the world down. Held replies let a case choose the moment and the order in which
 * answers come in.
 */
#include "base/provider_create.h"
#include "pages/BreakthroughPractice/breakthrough_practice_page_state.h"
#include "pages/BreakthroughPractice/practice_look.h"
#include "providers/breakthrough_practice_provider.h"
#include "providers/login_provider.h"
#include "tests/support/practice_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// The practice holder and the practice page's state over the fake service: what loads send and
// keep, which lesson the page chooses, what its cards say, and what its taps open and send.
class TestPractice : public QObject
{
    Q_OBJECT

    PracticeWorld world;
    Navigator &nav = Navigator::instance();
    // Empty until a case calls makePage() or openPage(), and emptied again in cleanup(), so one
    // case's page does not live on into the next.
    std::unique_ptr<BreakthroughPracticePageState> page;
    // The lesson the fake service picks when the request names none.
    qint64 serviceDefault = 11;

    // Looks the holder up at each call instead of keeping a pointer, so a case reads the same
    // shared object that the page state works on.
    BreakthroughPracticeProvider *holder() const
    {
        return ProviderCreate::get<BreakthroughPracticeProvider>();
    }

    // A textbook of three lessons; each lesson's overview has its standard practice and two
    // personal ones, the first titled.
    Json overviewFor(qint64 lessonId) const
    {
        Json o = Json::parse(R"({
            "lessons": [{"id": 11, "name": "有理数"}, {"id": 12, "name": "整式的加减"}, {"id": 13, "name": "一元一次方程"}],
            "standard": {"amount": 12, "score": 92, "rights": 11, "wrongs": 1, "finish_time": "2026-03-01 10:00:00",
                         "url": "standard.pdf"},
            "questions": [
                {"id": 701, "title": "期中冲刺", "amount": 8, "create_time": "2026-03-02 09:00:00", "finish_time": "",
                 "stat": {"score": 25, "rights": 2, "wrongs": 1}, "url": "701.pdf"},
                {"id": 702, "amount": 3, "create_time": "2026-02-20 09:00:00", "finish_time": "2026-02-21 09:00:00",
                 "stat": {"score": 67, "rights": 2, "wrongs": 1}, "url": ""}
            ]})");
        // A request for lesson 0 is answered with serviceDefault, any other id is echoed: 0 gives
        // 11 by default, 13 gives 13. The lesson list stays 11 to 13 whatever the id, so a case
        // that asks for a lesson outside it must replace "lessons" itself.
        o["lesson_id"] = lessonId == 0 ? serviceDefault : lessonId;
        return o;
    }
    void answerOverviews()
    {
        // The reply is built when the request comes in, from the lesson it names and the
        // serviceDefault of that moment. A request with a missing or unreadable lesson_id is
        // treated like one for lesson 0.
        world.answer("exclusiveExerciseList", [this](const Json &p) {
            return overviewFor(json::integer(json::member(p, "lesson_id")).value_or(0));
        });
    }
    QList<qint64> askedLessons() const
    {
        // The lessons asked for so far, in the order of the requests. A request with no readable
        // lesson_id shows as -1, which keeps it apart from 0, the value a first load really sends.
        QList<qint64> ids;
        for (const Json &p : world.params("exclusiveExerciseList"))
            ids.append(json::integer(json::member(p, "lesson_id")).value_or(-1));
        return ids;
    }
    // A practice page for textbook 7 with these lesson states, not yet loaded.
    void makePage(const Json &lessonsStatus, quint64 routeId = 0)
    {
        // Replaces an earlier page of the same case. The textbook and the lesson states have to be
        // in place before getBreakthroughList(), because the first load decides from them which
        // lesson to show.
        page = std::make_unique<BreakthroughPracticePageState>();
        page->setTextbookId(7);
        page->setLessonsStatus(lessonsStatus);
        // With 0 the page gets no route id. That does for cases that push no route; cases about
        // leaving pass the id of the route on top, which ties the page to that visit.
        if (routeId)
            page->setRouteId(int(routeId));
    }
    // Opens the page and waits for its load; false means the load had not ended after five
    // seconds. By default the three lessons are open, so the page stays with lesson 11, the
    // service's own choice, and a single request goes out.
    bool openPage(const Json &lessonsStatus = Json::parse("[{\"status\":1},{\"status\":1},{\"status\":1}]"))
    {
        answerOverviews();
        makePage(lessonsStatus);
        page->getBreakthroughList(true);
        return settled();
    }
    // Waits until no load is on its way.
    bool settled()
    {
        // Both sides must be quiet: the holder may still have a reply to take in when the agent
        // has nothing in flight, and a request may be out whatever the holder's flag says. A
        // follow-up load can still start after this returns, so cases that expect one wait for its
        // request as well.
        return QTest::qWaitFor(
            [&] {
                return !holder()->isLoading() &&
                       !Agent::instance().isInFlight(QStringLiteral("exclusiveExerciseList"));
            },
            5000);
    }
    // Reads a card through the model as a view would. With a standard practice, row 0 is that one
    // and the personal ones start at row 1; without it they start at row 0.
    QVariant card(int row, int role) const { return page->cards()->data(page->cards()->index(row), role); }
    bool chosen(int row) const
    {
        return page->lessons()->data(page->lessons()->index(row), PracticeLessonModel::ChosenRole).toBool();
    }

private Q_SLOTS:
    void init()
    {
        // The test object lives through the whole run, so a serviceDefault changed by firstLoad()
        // has to be put back here or it would leak into later cases.
        world.reset();
        serviceDefault = 11;
    }
    void cleanup()
    {
        // The page goes first, while the world it works with is still standing.
        page.reset();
        world.tearDown();
    }

    void requestsCarryTheirKeysInOrder()
    {
        // Opening names no lesson and sends 0. Once the reply has settled on lesson 11, generating
        // sends that lesson as "id", and the reload after it names 11 too, so the page stays on
        // the lesson instead of going back to the service's choice.
        QVERIFY(openPage());
        JCOMPARE(world.params("exclusiveExerciseList").first(), Json::parse(R"({"id":7,"lesson_id":0})"));
        world.answer("exerciseAdd", Json::object());
        page->generateTapped();
        QTRY_COMPARE(world.count("exerciseAdd"), 1);
        JCOMPARE(world.params("exerciseAdd").first(), Json::parse(R"({"id":11})"));
        QTRY_COMPARE(world.count("exclusiveExerciseList"), 2);
        JCOMPARE(world.params("exclusiveExerciseList").last(), Json::parse(R"({"id":7,"lesson_id":11})"));
    }

    void overviewReplies_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("lessons");
        QTest::addColumn<int>("standard");
        QTest::addColumn<int>("personal");
        QTest::addColumn<qint64>("lessonId");

        // An empty map is a good reply: missing keys count as empty lists and lesson 0. The rows
        // further down show the other side, where a key that is there with the wrong type fails
        // the reply.
        QTest::newRow("nothing in it") << QByteArray("{}") << false << 0 << 0 << 0 << qint64(0);
        // A standard practice with amount 0 counts as none, so standardList() stays empty while
        // the one personal practice is kept.
        QTest::newRow("a standard practice of no questions")
            << QByteArray(
                   R"({"lessons":[{"id":11}],"lesson_id":11,"standard":{"amount":0},"questions":[{"id":1}]})")
            << false << 1 << 0 << 1 << qint64(11);
        // Numbers sent as text are read as numbers: "5" makes a standard practice and "11" the
        // current lesson.
        QTest::newRow("amount and lesson as text")
            << QByteArray(R"({"lessons":[{"id":11}],"lesson_id":"11","standard":{"amount":"5"}})") << false
            << 1 << 1 << 0 << qint64(11);
        // An error map fails even with errno 0, so the value of errno does not turn it into a
        // success.
        QTest::newRow("errno 0") << QByteArray(R"({"errno":0,"errMsg":"ok"})") << true << 0 << 0 << 0
                                 << qint64(0);
        QTest::newRow("not a map") << QByteArray("[1,2]") << true << 0 << 0 << 0 << qint64(0);
        QTest::newRow("null") << QByteArray("null") << true << 0 << 0 << 0 << qint64(0);
        QTest::newRow("lessons a map")
            << QByteArray(R"({"lessons":{"id":11}})") << true << 0 << 0 << 0 << qint64(0);
        QTest::newRow("questions a text")
            << QByteArray(R"({"questions":"none"})") << true << 0 << 0 << 0 << qint64(0);
        QTest::newRow("standard a list")
            << QByteArray(R"({"standard":[]})") << true << 0 << 0 << 0 << qint64(0);
        // One bad key rejects the reply as a whole. The lesson list here is fine, yet no lesson is
        // kept and the current lesson stays 0, so the holder is not left half filled.
        QTest::newRow("lesson id unreadable") << QByteArray(R"({"lessons":[{"id":11}],"lesson_id":"第一讲"})")
                                              << true << 0 << 0 << 0 << qint64(0);
    }

    void overviewReplies()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, failed);
        QFETCH(int, lessons);
        QFETCH(int, standard);
        QFETCH(int, personal);
        QFETCH(qint64, lessonId);
        world.answer("exclusiveExerciseList", Json::parse(data.toStdString()));
        QSignalSpy changed(holder(), &Provider::changed);
        // Starts at -1 to tell a callback that did not run from one that got an empty list. The
        // "{}" row expects 0, the failing rows expect -1: on a failure the callback must stay
        // silent.
        int loaded = -1;
        QObject context;
        holder()->getCourseAndPracticeList(
            &context, [&](const Json &list) { loaded = int(list.size()); }, 7);
        // Checked before control returns to the event loop: the holder has to say it is loading as
        // soon as the call returns, not when the reply comes.
        QVERIFY(holder()->isLoading());
        QVERIFY(settled());
        QTRY_VERIFY(changed.count() > 0); // a failure is told too: the page leaves its spinner
        QCOMPARE(holder()->isError(), failed);
        QCOMPARE(loaded, failed ? -1 : lessons);
        QCOMPARE(int(holder()->lessonList().size()), lessons);
        QCOMPARE(int(holder()->standardList().size()), standard);
        QCOMPARE(int(holder()->exclusiveList().size()), personal);
        QCOMPARE(holder()->currentLessonId(), lessonId);
    }

    // The first reply is an error map, so the page starts from its error state. The handlers are
    // cleared before the good ones go in, because the fake service keeps the first handler of a
    // function. The lessons are counted without a further wait, so they must be there by the time
    // the error is gone.
    void aGoodReplyClearsTheError()
    {
        world.answer("exclusiveExerciseList", Json::parse(R"({"errno":500,"errMsg":"busy"})"));
        makePage(Json::array());
        page->getBreakthroughList(true);
        QVERIFY(settled());
        QVERIFY(holder()->isError());
        world.service().clearHandlers();
        answerOverviews();
        page->retry();
        QTRY_VERIFY(!holder()->isError());
        QCOMPARE(int(holder()->lessonList().size()), 3);
    }

    // Which lesson the first load chooses, and what it asks for to get there.
    void firstLoad_data()
    {
        // In these rows "asked" starts with 0, the load that names no lesson. A second id follows
        // if the first open lesson is not the one the service answered with. States belong to
        // lessons by position, and several rows carry no ids at all.
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<qint64>("serviceLesson");
        QTest::addColumn<QList<qint64>>("asked");
        QTest::addColumn<int>("row");

        QTest::newRow("the first lesson is open")
            << QByteArray(R"([{"id":11,"status":1},{"id":12,"status":1},{"id":13,"status":1}])") << qint64(11)
            << QList<qint64>{0} << 0;
        // The service answers with lesson 11, which is closed. The first state with status 1 is at
        // row 2, so lesson 13 is asked for next.
        QTest::newRow("the third is the first open")
            << QByteArray(R"([{"id":11,"status":0},{"id":12,"status":0},{"id":13,"status":1}])") << qint64(11)
            << QList<qint64>{0, 13} << 2;
        // With no open lesson the page falls back to row 0. The service has already answered with
        // lesson 11, so no second request follows.
        QTest::newRow("none is open") << QByteArray(R"([{"status":0},{"status":0},{"status":0}])")
                                      << qint64(11) << QList<qint64>{0} << 0;
        // One state for three lessons: row 0 is closed and row 1 has no state, which counts as
        // open, so lesson 12 is loaded.
        QTest::newRow("fewer states than lessons: the rest are open")
            << QByteArray(R"([{"status":0}])") << qint64(11) << QList<qint64>{0, 12} << 1;
        QTest::newRow("a state without status is open")
            << QByteArray(R"([{"status":0},{"id":12}])") << qint64(11) << QList<qint64>{0, 12} << 1;
        // Here the second load comes from the service's side: it answers with lesson 12 although
        // lesson 11 is the first open one, so the page asks for 11.
        QTest::newRow("the service lists another lesson than the first")
            << QByteArray(R"([{"status":1},{"status":1},{"status":1}])") << qint64(12) << QList<qint64>{0, 11}
            << 0;
    }

    void firstLoad()
    {
        QFETCH(QByteArray, status);
        QFETCH(qint64, serviceLesson);
        QFETCH(QList<qint64>, asked);
        QFETCH(int, row);
        serviceDefault = serviceLesson;
        QVERIFY(openPage(Json::parse(status.toStdString())));
        // The follow-up load may start after openPage() has returned, so the expected requests are
        // waited for first. The pause and the second comparison then catch a request too many, for
        // example a page that keeps switching between two lessons.
        QTRY_COMPARE(askedLessons(), asked);
        QVERIFY(settled());
        QTest::qWait(50);
        QCOMPARE(askedLessons(), asked);
        // Lesson ids run 11, 12, 13 in row order, so row 2 means lesson 13.
        QCOMPARE(holder()->currentLessonId(), 11 + row);
        QCOMPARE(page->selectedLessonIndex(), row);
        QTRY_VERIFY(chosen(row));
    }

    void lessonTaps_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QList<qint64>>("asked");

        // The page opens on row 0 with row 2 closed. A closed lesson gives a toast and nothing
        // else; the chosen lesson counts as activity but does not load again; another open lesson
        // does both.
        QTest::newRow("a closed lesson") << 2 << false << "暂未开放～" << QList<qint64>{0};
        QTest::newRow("the chosen lesson") << 0 << true << QString() << QList<qint64>{0};
        QTest::newRow("another open lesson") << 1 << true << QString() << QList<qint64>{0, 12};
    }

    void lessonTaps()
    {
        QFETCH(int, row);
        QFETCH(bool, counted);
        QFETCH(QString, toast);
        QFETCH(QList<qint64>, asked);
        QVERIFY(openPage(Json::parse(R"([{"status":1},{"status":1},{"status":0}])")));
        LoginProvider *login = ProviderCreate::get<LoginProvider>();
        // Takes the countdown from 60 to 59 before the tap. A tap that counts as activity puts it
        // back to 60, while a closed lesson leaves it at 59; without this step the two would look
        // alike.
        login->cutDown();
        QSignalSpy activity(page.get(), &BreakthroughPracticePageState::activityCounted);
        page->lessonTapped(row);
        QCOMPARE(activity.count(), counted ? 1 : 0);
        QCOMPARE(login->countdown(), counted ? 60 : 59);
        QCOMPARE(PracticeWorld::toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QVERIFY(settled());
        QCOMPARE(askedLessons(), asked);
        // The choice moves only where a second request was made. In the other two rows it must
        // still be on row 0.
        QTRY_VERIFY(chosen(asked.size() > 1 ? row : 0));
    }

    // A tap while a load runs waits for it; only the reply of the lesson tapped last is shown.
    void tapsDuringALoadEndOnTheLastLesson()
    {
        QVERIFY(openPage());
        // openPage() has registered a handler that answers at once. It has to go before hold(), or
        // the taps below would be answered instead of held.
        world.service().clearHandlers();
        world.hold("exclusiveExerciseList");
        page->lessonTapped(1);
        QVERIFY(world.waitHeld(1));
        page->lessonTapped(2);
        QTest::qWait(50);
        QCOMPARE(world.held.size(), 1); // the second waits for the first
        // Answers the first tap's lesson, 12, after lesson 13 was tapped. The holder must let this
        // reply go by and then send the request for 13.
        world.release(0, overviewFor(12));
        QVERIFY(world.waitHeld(2));
        JCOMPARE(world.held[1].param, Json::parse(R"({"id":7,"lesson_id":13})"));
        // Gives the dropped reply time to do damage. The current lesson is already 13 here, before
        // the reply for 13 has been released, so the id follows the tap and not the answer.
        QTest::qWait(50);
        QVERIFY(!holder()->isError());
        QCOMPARE(holder()->currentLessonId(), 13); // the first reply was not applied
        world.release(1, overviewFor(13));
        QTRY_VERIFY(chosen(2));
        QCOMPARE(page->selectedLessonIndex(), 2);
        // Row 1 is not stuck: a tap on it loads again.
        world.service().clearHandlers();
        answerOverviews();
        page->lessonTapped(1);
        QTRY_VERIFY(chosen(1));
    }

    // Leaving the page ends its visit: a reply for it does not fill the next visit.
    void aReplyForALeftVisitIsDropped()
    {
        world.hold("exclusiveExerciseList");
        Json args = Json::parse(R"({"textbookId":7,"subject":"数学","lessonsStatus":[]})");
        QVERIFY(nav.pushNamed("breakthrough", args));
        // Takes the id of the route just pushed, so that popping this route is what ends the
        // page's visit.
        makePage(Json::array(), nav.top()->route.id);
        page->getBreakthroughList(true);
        QVERIFY(world.waitHeld(1));
        QVERIFY(nav.pop());
        // The visit is over but its request is still held. The holder already stands as for a
        // fresh visit, loading, and not as an empty page that has finished.
        QVERIFY(holder()->isLoading());

        args["textbookId"] = 8;
        QVERIFY(nav.pushNamed("breakthrough", args));
        auto next = std::make_unique<BreakthroughPracticePageState>();
        next->setTextbookId(8);
        next->setRouteId(int(nav.top()->route.id));
        next->getBreakthroughList(true);
        // The reply for textbook 7 arrives while textbook 8 is waiting. The next request must
        // carry 8 and lesson 0, with nothing taken over from the visit that ended.
        world.release(0, overviewFor(11));
        QVERIFY(world.waitHeld(2));
        JCOMPARE(world.held[1].param, Json::parse(R"({"id":8,"lesson_id":0})"));
        QTest::qWait(50);
        // Still loading and still empty: the late reply has neither filled the lists nor ended the
        // wait of the new visit.
        QVERIFY(holder()->isLoading());
        QVERIFY(holder()->lessonList().empty());
        // overviewFor(21) names lesson 21 but lists 11 to 13. The list is replaced so that the
        // current lesson is one of its own and the page has no reason to ask for another.
        Json other = overviewFor(21);
        other["lessons"] = Json::parse(R"([{"id":21,"name":"声现象"}])");
        world.release(1, other);
        QTRY_VERIFY(!holder()->isLoading());
        QCOMPARE(holder()->currentLessonId(), 21);
    }

    void leavingEndsTheVisit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("back control") << "back";
        QTest::newRow("error panel's close") << "close";
        QTest::newRow("system back") << "system";
        QTest::newRow("sign-out") << "signout";
    }

    void leavingEndsTheVisit()
    {
        QFETCH(QString, how);
        answerOverviews();
        // Puts a route below the practice page, so that it is not the bottom one when it is left.
        QVERIFY(nav.pushNamed("index"));
        QVERIFY(nav.pushNamed("breakthrough",
                              Json::parse(R"({"textbookId":7,"subject":"数学","lessonsStatus":[]})")));
        makePage(Json::array(), nav.top()->route.id);
        page->getBreakthroughList(true);
        QVERIFY(settled());
        QCOMPARE(holder()->currentLessonId(), 11);
        if (how == QLatin1String("back"))
            page->back();
        else if (how == QLatin1String("close"))
            page->closePage();
        else if (how == QLatin1String("system"))
            nav.maybePop();
        else
            nav.pushNamedAndRemoveAll("login");
        // No waiting here: the holder must be reset by the time the call that leaves returns,
        // whichever of the four ways was taken. Otherwise a page opened right after could show the
        // old lesson.
        QVERIFY(holder()->isLoading());
        QCOMPARE(holder()->currentLessonId(), 0);
        QVERIFY(holder()->lessonList().empty());
        QVERIFY(!nav.contains(quint64(page->routeId())));
    }

    // The generation's refusal shows its toast; a second tap while the first runs is refused by
    // the client and the first still ends in its new practice.
    void generation()
    {
        QVERIFY(openPage());
        world.hold("exerciseAdd");
        page->generateTapped();
        // The first request has to be out before the second tap, or there would be nothing running
        // to refuse it for.
        QVERIFY(world.waitHeld(1));
        page->generateTapped();
        QTRY_COMPARE(PracticeWorld::toasts(), QStringList{"生成失败，请稍后再试"});
        // Counted before the held generation is answered, so the one extra load afterwards is the
        // reload that fetches the new practice.
        const int loads = world.count("exclusiveExerciseList");
        world.release(0, Json::parse(R"({"id":703})"));
        QTRY_VERIFY(holder()->animationFlag());
        QTRY_COMPARE(world.count("exclusiveExerciseList"), loads + 1);
        QVERIFY(settled());

        // The first personal card appears once, and the flag goes after the appearance.
        QTRY_VERIFY(card(1, PracticeCardModel::AppearingRole).toBool());
        QVERIFY(!card(2, PracticeCardModel::AppearingRole).toBool());
        // Reporting the appearance twice must not upset the delay. The flag is still set 799 ms
        // later and goes at 800 ms, measured on the world's own clock, so the case does not really
        // wait.
        page->appearanceShown();
        page->appearanceShown();
        world.clock().advance(799ms);
        QVERIFY(holder()->animationFlag());
        world.clock().advance(1ms);
        QVERIFY(!holder()->animationFlag());
        QTRY_VERIFY(!card(1, PracticeCardModel::AppearingRole).toBool());

        world.service().clearHandlers();
        // The service's own message is not what the user sees: the toast is the same fixed text as
        // for the refused second tap.
        world.answer("exerciseAdd", Json::parse(R"({"errno":1003,"errMsg":"每讲最多生成5套"})"));
        page->generateTapped();
        QTRY_COMPARE(PracticeWorld::toasts().size(), 2);
        QCOMPARE(PracticeWorld::toasts().last(), QStringLiteral("生成失败，请稍后再试"));
    }

    void anEmptyGenerationReplyCountsAsDone()
    {
        QVERIFY(openPage());
        // The reply is null, without an id or an error. It still sets the flag and reloads, so
        // success is not tied to an id coming back.
        world.answer("exerciseAdd", Json());
        const int loads = world.count("exclusiveExerciseList");
        page->generateTapped();
        QTRY_VERIFY(holder()->animationFlag());
        QTRY_COMPARE(world.count("exclusiveExerciseList"), loads + 1);
    }

    void newBadge_data()
    {
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("finished");
        QTest::addColumn<bool>("badge");
        // The clock stands at 2026-03-04 09:00.
        QTest::newRow("6 days 23 hours old") << "2026-02-25 10:00:00"
                                             << "" << true;
        // The limit itself is outside: 25 February 09:00 plus seven days is 4 March 09:00, as
        // February 2026 has 28 days. One hour later on the same day, as in the row above, is still
        // new.
        QTest::newRow("7 days old") << "2026-02-25 09:00:00"
                                    << "" << false;
        QTest::newRow("finished") << "2026-03-03 09:00:00"
                                  << "2026-03-03 10:00:00" << false;
        // Without a readable creation date there is no age to judge, so the card goes without the
        // badge instead of counting as new.
        QTest::newRow("no date") << ""
                                 << "" << false;
        QTest::newRow("unreadable date") << "昨天"
                                         << "" << false;
        QTest::newRow("date with a T") << "2026-03-03T09:00:00"
                                       << "" << true;
    }

    void newBadge()
    {
        QFETCH(QString, created);
        QFETCH(QString, finished);
        QFETCH(bool, badge);
        // The dates go into the first personal practice, which is card row 1 behind the standard
        // one.
        Json overview = overviewFor(11);
        overview["questions"][0]["create_time"] = json::str(created);
        overview["questions"][0]["finish_time"] = json::str(finished);
        world.answer("exclusiveExerciseList", overview);
        makePage(Json::array());
        page->getBreakthroughList(true);
        QVERIFY(settled());
        QTRY_COMPARE(page->cards()->rowCount(), 3);
        QCOMPARE(card(1, PracticeCardModel::IsNewRole).toBool(), badge);
    }

    // The result views of a card: "answered" is rights or wrongs not 0; the score's band.
    void resultViews_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("wrongs");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");

        // Rights and wrongs are both 0, so the practice counts as not answered and its score of 90
        // is hidden behind dashes.
        QTest::newRow("a score without marks")
            << 90 << 0 << 0 << QStringList{"得分：--", "正确：--", "错误：--"} << "score_no"
            << "#b3ffffff";
        // The rows sit on the edges of the bands: 60 is still the lowest, 61 and 80 are in the
        // middle one, and 81 starts the highest.
        QTest::newRow("60") << 60 << 3 << 2 << QStringList{"得分：60分", "正确：3", "错误：2"} << "score_60"
                            << "#ffff477f";
        QTest::newRow("61") << 61 << 3 << 2 << QStringList{"得分：61分", "正确：3", "错误：2"} << "score_70"
                            << "#ffffde72";
        QTest::newRow("80") << 80 << 4 << 1 << QStringList{"得分：80分", "正确：4", "错误：1"} << "score_70"
                            << "#ffffde72";
        // No right answer but one wrong one is enough to count as answered, so "正确：0" is shown as
        // a number and not as dashes.
        QTest::newRow("81") << 81 << 0 << 1 << QStringList{"得分：81分", "正确：0", "错误：1"} << "score_90"
                            << "#ff84ffa5";
    }

    void resultViews()
    {
        QFETCH(int, score);
        QFETCH(int, rights);
        QFETCH(int, wrongs);
        QFETCH(QStringList, texts);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        Json overview = overviewFor(11);
        overview["standard"] = Json{{"amount", 5}, {"score", score}, {"rights", rights}, {"wrongs", wrongs}};
        overview["questions"][0]["stat"] = overview["standard"];
        world.answer("exclusiveExerciseList", overview);
        makePage(Json::array());
        page->getBreakthroughList(true);
        QVERIFY(settled());
        QTRY_COMPARE(page->cards()->rowCount(), 3);
        // The standard practice carries its result itself, a personal one in "stat".
        for (int row : {0, 1}) {
            const QVariantMap s = card(row, PracticeCardModel::ScoreRole).toMap();
            QCOMPARE(s.value("text").toString(), texts[0]);
            QVERIFY(s.value("icon").toString().endsWith(icon + ".png"));
            // Compared with the alpha part first, so the half-transparent white of an unanswered
            // card is checked for its transparency too.
            QCOMPARE(s.value("color").value<QColor>().name(QColor::HexArgb), color);
            QCOMPARE(card(row, PracticeCardModel::RightRole).toMap().value("text").toString(), texts[1]);
            QCOMPARE(card(row, PracticeCardModel::WrongRole).toMap().value("text").toString(), texts[2]);
        }
    }

    void titlesAndTexts_data()
    {
        QTest::addColumn<bool>("withStandard");
        QTest::addColumn<QStringList>("titles");
        // An untitled personal practice is numbered by its place among the personal ones, not by
        // its card row: it is 2 in both rows, although it stands in card row 2 in one and 1 in the
        // other.
        QTest::newRow("with a standard practice")
            << true << QStringList{"强化练习", "期中冲刺", "专属强化练习2"};
        QTest::newRow("without one") << false << QStringList{"期中冲刺", "专属强化练习2"};
    }

    void titlesAndTexts()
    {
        QFETCH(bool, withStandard);
        QFETCH(QStringList, titles);
        Json overview = overviewFor(11);
        if (!withStandard)
            overview.erase("standard");
        world.answer("exclusiveExerciseList", overview);
        makePage(Json::array());
        page->getBreakthroughList(true);
        QVERIFY(settled());
        QTRY_COMPARE(page->cards()->rowCount(), int(titles.size()));
        for (int row = 0; row < titles.size(); ++row)
            QCOMPARE(card(row, PracticeCardModel::TitleRole).toString(), titles[row]);
        const int personal = withStandard ? 1 : 0;
        QCOMPARE(card(personal, PracticeCardModel::AmountRole).toString(), QStringLiteral("共 8 题"));
        QCOMPARE(card(personal, PracticeCardModel::CreateTextRole).toString(),
                 QStringLiteral("2026-03-02 09:00:00 生成"));
        // An empty finish_time gives an empty text, without the trailing "完成".
        QCOMPARE(card(personal, PracticeCardModel::FinishTextRole).toString(), QString());
        QCOMPARE(card(personal + 1, PracticeCardModel::FinishTextRole).toString(),
                 QStringLiteral("2026-02-21 09:00:00 完成"));
        QVERIFY(page->hasExclusive());
    }

    void answerPage_data()
    {
        // An empty "id" leaves the overview as it is, and empty "arguments" mean that the answer
        // page must not open. A standard practice is opened by its lesson's id with type 1, a
        // personal one by its own id with type 2.
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("arguments");
        QTest::newRow("standard") << 0 << QByteArray()
                                  << QByteArray(R"({"id":11,"type":1,"name":"强化练习"})");
        QTest::newRow("titled personal")
            << 1 << QByteArray() << QByteArray(R"({"id":701,"type":2,"name":"期中冲刺"})");
        QTest::newRow("untitled personal")
            << 2 << QByteArray() << QByteArray(R"({"id":702,"type":2,"name":"专属强化练习2"})");
        QTest::newRow("id as text") << 2 << QByteArray("\"702\"")
                                    << QByteArray(R"({"id":702,"type":2,"name":"专属强化练习2"})");
        // A null id opens the page with id 0, whereas text that is no number, in the next row,
        // does not open it at all.
        QTest::newRow("no id") << 2 << QByteArray("null")
                               << QByteArray(R"({"id":0,"type":2,"name":"专属强化练习2"})");
        QTest::newRow("id not a number") << 2 << QByteArray("\"x7\"") << QByteArray();
    }

    // "对答案" opens the practice's answer page; back from it the overview reloads for the lesson.
    void answerPage()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, arguments);
        Json overview = overviewFor(0);
        // Element 1 of the questions is the second personal practice, which is card row 2.
        if (!id.isEmpty())
            overview["questions"][1]["id"] = Json::parse(id.toStdString());
        world.answer("exclusiveExerciseList", [&](const Json &) { return overview; });
        makePage(Json::array());
        page->getBreakthroughList(true);
        QVERIFY(settled());
        QTRY_COMPARE(page->cards()->rowCount(), 3);
        QSignalSpy activity(page.get(), &BreakthroughPracticePageState::activityCounted);
        MessageCapture messages;
        page->answerTapped(row);
        // The tap counts as activity even when the page then does not open, so this comes before
        // the split.
        QCOMPARE(activity.count(), 1);
        if (arguments.isEmpty()) {
            // This page was built without pushing a route, so an empty stack shows that the tap
            // opened nothing.
            QCOMPARE(nav.depth(), 0);
            QVERIFY(messages.contains("Practice not opened"));
            return;
        }
        QCOMPARE(nav.topName(), QStringLiteral("breakthroughAnswer"));
        JCOMPARE(nav.top()->route.arguments, Json::parse(arguments.toStdString()));
        const int loads = world.count("exclusiveExerciseList");
        QVERIFY(nav.pop());
        QTRY_COMPARE(world.count("exclusiveExerciseList"), loads + 1);
        JCOMPARE(world.params("exclusiveExerciseList").last(), Json::parse(R"({"id":7,"lesson_id":11})"));
        QVERIFY(settled());
        // Leaves time for a second reload, which would show as a count above loads + 1.
        QTest::qWait(50);
        QCOMPARE(world.count("exclusiveExerciseList"), loads + 1);
    }
};

// Needs no window system: page state and models are read directly, without a view. The .moc file
// is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPractice)
#include "tst_practice.moc"
