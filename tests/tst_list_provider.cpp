/*
 * Drives a ListProvider against a fake service, with a clock the tests move by hand. init()
 * installs a "lessonList" handler that answers the n-th request with the n-th entry of `replies`,
 * so a test sets its scenario by filling that list before it creates a holder. loaded() carries
 * out the delayed first fetch, fetch() a later one, and sent() reads back the parameters that
 * reached the service. The two tests that need a reply to stay pending drop this handler, keep
 * pointers to the exchanges and answer them later.
 */
#include "providers/list_provider.h"
#include "tests/support/world.h"
#include "utils/agent.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// The course list's holder against the fake service: the "lessonList" requests it sends,
// what each kind of reply does to its data, ids and print states, and "PrintApply".
class TestListProvider : public QObject
{
    Q_OBJECT

    World world;
    // Replies to "lessonList", in order; a request beyond them gets the last one.
    QList<Json> replies;

    static Json ok(const Json &data) { return FakeService::functionReply("lessonList", data, std::nullopt); }
    static Json failure(int errorNumber, const char *message)
    {
        return FakeService::functionError("lessonList", errorNumber, message, std::nullopt);
    }
    // A textbook's data naming the four ids and two lessons, the first with a practice.
    static Json textbook(int version, int grade, int term, int type)
    {
        // Three lessons, with is_exercise true, false and absent. The default print choices
        // include "standard" for the first alone, so an absent flag counts as false.
        Json data = Json::parse(
            R"({"lessons":[{"id":11,"is_exercise":true},{"id":12,"is_exercise":false},{"id":13}]})");
        data["version_id"] = version;
        data["grade_id"] = grade;
        data["term_id"] = term;
        data["type_id"] = type;
        data["textbook"] = "人教版数学七年级上册";
        return data;
    }
    static Json params(int version, int grade, int term, int type)
    {
        // 20 and 2 are the section and subject the holders here are created with, so just the four
        // filter ids vary. An id is 0 until a reply or a filter choice sets it.
        Json p = Json::object();
        p["section_id"] = 20;
        p["subject_id"] = 2;
        p["version_id"] = version;
        p["grade_id"] = grade;
        p["term_id"] = term;
        p["type_id"] = type;
        p["app_version"] = "1.0.0";
        return p;
    }

    QList<Json> sent() const
    {
        QList<Json> list;
        for (const auto &r : world.service().requestsFor("lessonList"))
            list.append(r.param());
        return list;
    }

    // Makes a holder and lets its first fetch go out and come back.
    std::unique_ptr<ListProvider> loaded()
    {
        // The holder reports loading from its creation on, before the request leaves, so waiting
        // for loading() to fall covers the delay and the round trip. The clock can be moved only
        // after construction, because the 500 ms run from there. A timeout gives null, which
        // callers must check.
        auto holder = std::make_unique<ListProvider>(20, 2);
        world.clock().advance(500ms);
        if (!QTest::qWaitFor([&] { return !holder->loading(); }, 5000))
            return nullptr;
        return holder;
    }

    bool fetch(ListProvider &holder)
    {
        // The count before the call is needed because loading() is false both before a fetch and
        // after it. Waiting for a new request as well keeps the wait from ending on the state the
        // previous fetch left.
        const qsizetype before = sent().size();
        holder.fetchData();
        return QTest::qWaitFor([&] { return sent().size() > before && !holder.loading(); }, 5000);
    }

private Q_SLOTS:
    void init()
    {
        world.reset();
        replies.clear();
        world.service().onFunc("lessonList", [this](const Json &, FakeService::Exchange &x) {
            // The log already includes the request being answered, so the first one sees n = 1 and
            // takes index 0. With two replies, a third request asks for index 2, which is out of
            // range, and gets the last one. The empty list is tested first because last() needs an
            // element.
            const int n = int(world.service().requestsFor("lessonList").size());
            x.replyJson(replies.isEmpty() ? ok(Json::object()) : replies.value(n - 1, replies.last()));
        });
    }

    void cleanup() { world.tearDown(); }

    void firstFetchGoesOutHalfASecondAfterCreation()
    {
        replies = {ok(textbook(101, 7, 1, 2))};
        ListProvider holder(20, 2);
        QSignalSpy changed(&holder, &Provider::changed);
        QVERIFY(holder.loading());
        // 499 ms and then 1 ms pin the delay to exactly 500 ms. The 50 ms of real waiting give a
        // request sent too early time to arrive; without it the count of 0 would prove little.
        world.clock().advance(499ms);
        QTest::qWait(50);
        QCOMPARE(sent().size(), 0);
        world.clock().advance(1ms);
        QTRY_COMPARE(sent().size(), 1);
        JCOMPARE(sent().first(), params(0, 0, 0, 0));
        QTRY_VERIFY(!holder.loading());
        QVERIFY(!holder.error());
        QCOMPARE(holder.dataMap().value("textbook").toString(), QStringLiteral("人教版数学七年级上册"));
        QVERIFY(changed.count() >= 1);
    }

    // The parameters of the next request after a sequence of replies, and of a filter change.
    void requestParameters_data()
    {
        // The first answer serves the initial load and each further one a fetch of its own;
        // `expected` is what the request after all of them carries. An empty filterKey means no
        // filter is changed, and filterId is then unused.
        QTest::addColumn<QList<Json>>("answers");
        QTest::addColumn<QString>("filterKey");
        QTest::addColumn<int>("filterId");
        QTest::addColumn<Json>("expected");

        const Json book = ok(textbook(101, 7, 1, 2));
        QTest::newRow("a reply moves the ids") << QList<Json>{book} << QString() << 0 << params(101, 7, 1, 2);
        QTest::newRow("a grade chosen") << QList<Json>{book} << "grades" << 8 << params(101, 8, 1, 2);
        QTest::newRow("a version chosen") << QList<Json>{book} << "versions" << 102 << params(102, 7, 1, 2);
        QTest::newRow("a term chosen") << QList<Json>{book} << "terms" << 2 << params(101, 7, 2, 2);
        QTest::newRow("a class type chosen") << QList<Json>{book} << "types" << 3 << params(101, 7, 1, 3);
        QTest::newRow("an unknown row changes nothing")
            << QList<Json>{book} << "subjects" << 5 << params(101, 7, 1, 2);
        QTest::newRow("the grade chosen before any reply")
            << QList<Json>{} << "grades" << 7 << params(0, 7, 0, 0);
        QTest::newRow("an error after a success keeps the ids")
            << QList<Json>{book, failure(500, "服务繁忙")} << QString() << 0 << params(101, 7, 1, 2);
        QTest::newRow("an empty reply keeps the ids")
            << QList<Json>{book, ok(Json::object())} << QString() << 0 << params(101, 7, 1, 2);
        QTest::newRow("a reply that is not a map keeps the ids")
            << QList<Json>{book, ok(Json::array({1, 2}))} << QString() << 0 << params(101, 7, 1, 2);
        QTest::newRow("a reply naming other ids replaces them")
            << QList<Json>{book, ok(textbook(102, 9, 2, 1))} << QString() << 0 << params(102, 9, 2, 1);
        QTest::newRow("a reply without ids keeps them")
            << QList<Json>{book, ok(Json::parse(R"({"lessons":[]})"))} << QString() << 0
            << params(101, 7, 1, 2);
    }

    void requestParameters()
    {
        QFETCH(QList<Json>, answers);
        QFETCH(QString, filterKey);
        QFETCH(int, filterId);
        QFETCH(Json, expected);
        // With no answers the service sends an empty map, which leaves the ids at 0. Choosing
        // grade 7 then yields 0, 7, 0, 0.
        replies = answers.isEmpty() ? QList<Json>{ok(Json::object())} : answers;
        auto holder = loaded();
        QVERIFY(holder);
        // Starts at 1 because loaded() has used up answer 0. The fetch after the loop gets the
        // last answer again, but its parameters are fixed before that reply arrives.
        for (int i = 1; i < answers.size(); ++i)
            QVERIFY(fetch(*holder));
        if (!filterKey.isEmpty())
            holder->updateFilter(filterKey, filterId);
        QVERIFY(fetch(*holder));
        JCOMPARE(sent().last(), expected);
    }

    // What the second reply, after a successful one, leaves in the holder.
    void replyOutcomes_data()
    {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("lessonCount");
        QTest::addColumn<bool>("printStatesReset");

        QTest::newRow("success") << ok(textbook(101, 7, 1, 2)) << false << 3 << true;
        QTest::newRow("service error") << failure(3, "参数错误") << true << 0 << false;
        QTest::newRow("client-side failure") << failure(-1, "func already called") << true << 0 << false;
        QTest::newRow("not a map") << ok("text") << true << 0 << false;
        QTest::newRow("null data") << ok(Json()) << true << 0 << false;
        // An empty map is no error, yet it leaves the print states alone. The map in the next row
        // has content but no lessons, and it rebuilds them into an empty list.
        QTest::newRow("empty map") << ok(Json::object()) << false << 0 << false;
        QTest::newRow("success without lessons")
            << ok(Json::parse(R"({"textbook":"x","version_id":101})")) << false << 0 << true;
    }

    void replyOutcomes()
    {
        QFETCH(Json, answer);
        QFETCH(bool, error);
        QFETCH(int, lessonCount);
        QFETCH(bool, printStatesReset);
        replies = {ok(textbook(101, 7, 1, 2)), answer};
        auto holder = loaded();
        QVERIFY(holder);
        // Moves two rows away from their defaults, row 0 by its printHide and row 1 by its
        // selection, so that kept states can be told from rebuilt ones.
        holder->setPrintHide(0, false);
        holder->toggleSelected(1, "textbook");
        const QList<ListProvider::PrintState> changed = holder->printStates();

        QVERIFY(fetch(*holder));
        QCOMPARE(holder->error(), error);
        QCOMPARE(int(holder->lessons().size()), lessonCount);
        if (printStatesReset) {
            QCOMPARE(holder->printStates().size(), lessonCount);
            for (const auto &state : holder->printStates())
                QVERIFY(state.printHide);
        } else {
            // After a failure lessons() is empty while the three print states remain, so the two
            // lists can differ in length and an index valid in one may not be in the other.
            QCOMPARE(holder->printStates(), changed);
        }
    }

    void defaultPrintSelections()
    {
        replies = {ok(textbook(101, 7, 1, 2))};
        auto holder = loaded();
        QVERIFY(holder);
        const QList<ListProvider::PrintState> states = holder->printStates();
        QCOMPARE(states.size(), 3);
        QCOMPARE(states[0].selected, (QStringList{"textbook", "exam", "standard"}));
        QCOMPARE(states[1].selected, (QStringList{"textbook", "exam"}));
        QCOMPARE(states[2].selected, (QStringList{"textbook", "exam"}));
        for (const auto &state : states)
            QVERIFY(state.printHide);
    }

    void secondFetchInFlightIsRefusedFirst()
    {
        QList<FakeService::Exchange *> held;
        // init()'s handler would answer at once. This one stores the exchange without replying,
        // which keeps the request in flight.
        world.service().clearHandlers();
        world.service().onFunc("lessonList",
                               [&](const Json &, FakeService::Exchange &x) { held.append(&x); });
        ListProvider holder(20, 2);
        world.clock().advance(500ms);
        QTRY_COMPARE(held.size(), 1);
        holder.fetchData();
        QTRY_VERIFY(holder.error()); // the client refuses the second call at once
        QVERIFY(!holder.loading());
        // The refused second call has already set the error and ended loading, but the first
        // request is still open. Its late reply is accepted, clears the error and sets the ids.
        held.first()->replyJson(ok(textbook(101, 7, 1, 2)));
        QTRY_VERIFY(!holder.error());
        QCOMPARE(holder.versionId(), qint64(101));
    }

    void printRequestCarriesTheChosenNamesInOrder()
    {
        world.answer("PrintApply", Json::object());
        // The clock is not moved, so no lessons are loaded. Printing depends on the id and names
        // passed in, not on the holder's data.
        ListProvider holder(20, 2);
        std::optional<Json> result;
        holder.printData(11, {"exam", "textbook", "standard"}, &holder, [&](const Json &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(world.service().requestsFor("PrintApply").size(), 1);
        Json expected = Json::object();
        expected["id"] = 11;
        // "types" is a string holding a compact JSON array, not an array itself, and it keeps the
        // order of the names as passed.
        expected["types"] = R"(["exam","textbook","standard"])";
        JCOMPARE(world.service().requestsFor("PrintApply").first().param(), expected);
        QVERIFY(!json::isErrorMap(*result));
    }

    void replyForAHolderThatIsGoneIsDropped()
    {
        QList<FakeService::Exchange *> held;
        world.service().clearHandlers();
        world.service().onFunc("lessonList",
                               [&](const Json &, FakeService::Exchange &x) { held.append(&x); });
        auto holder = std::make_unique<ListProvider>(20, 2);
        world.clock().advance(500ms);
        QTRY_COMPARE(held.size(), 1);
        // Destroys the holder while its request is pending, so the reply below finds no receiver.
        // The client must still clear its in-flight mark, or a later "lessonList" call would be
        // refused.
        holder.reset();
        held.first()->replyJson(ok(textbook(101, 7, 1, 2)));
        QTRY_VERIFY(!Agent::instance().isInFlight("lessonList"));
    }
};

// Provides an event loop without a GUI, which the waits and signals here need. The class is
// declared in a .cpp file, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(TestListProvider)
#include "tst_list_provider.moc"
