// The home page's state: the "index" fetch and what a failure keeps, the card and the
// statistics as shown, the date line, the first fetch, what taps open (with the exact
// arguments text the reports carry), the refetch on return, and the sign-out.

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "dilog/custom_dialog.h"
#include "pages/index_state.h"
#include "providers/login_provider.h"
#include "tests/support/login_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

SettingsStore &sp()
{
    return StorageService::sp();
}

// A fixture that doesn't parse ends the run through qFatal, so a typo in a literal can't show up
// as a failed expectation about the page.
Json parsed(const char *text)
{
    Json j;
    if (!json::parse(QByteArray(text), j))
        qFatal("bad fixture: %s", text);
    return j;
}

// One line per raw literal: moc reads a raw string across lines wrongly.
const char *const kHome =
    R"({)"
    R"("name": "林小禾", "gender": "女", "grade": "初二", "area": "杭州",)"
    R"("stat_day": "今天已学习 48 分钟",)"
    R"("stat": [)"
    R"({"course_id": 2, "course": "初中数学", "time": "32分钟", "items": [)"
    R"({"name": "第5讲", "desc": "行程问题", "status": "已完成", "type": "lesson", "data_id": 501},)"
    R"({"name": "第4讲", "desc": "", "status": "学习中", "type": "lesson", "data_id": "401"},)"
    R"({"name": "错题本", "desc": "第5讲", "status": "3道", "type": "review_book", "textbook_id": "12", "lesson_id": 501},)"
    R"({"name": "错题本", "desc": "", "status": "1道", "type": "review_book", "textbook_id": "21"},)"
    R"({"name": "试卷", "desc": "Unit 3", "status": "待完成", "type": "paper"},)"
    R"({"name": "坏的错题本", "desc": "", "status": "", "type": "review_book", "textbook_id": "abc"},)"
    R"({"name": "坏的课", "desc": "", "status": "", "type": "lesson", "data_id": "x"})"
    R"(]},)"
    R"({"course_id": "../../secret", "course": 12, "time": "", "items": []})"
    R"(])"
    R"(})";

} // namespace

// Every test gets a new SignInWorld but shares one service. Tests that need a loaded page call
// openHome(). Those that look at loading itself build their own Home or a bare IndexState, so they
// can watch the steps openHome() runs past.
class TstIndex : public QObject
{
    Q_OBJECT

private:
    // Declared before world, which is built on it in init(), so it is destroyed after it.
    SignInService service;
    std::unique_ptr<SignInWorld> world;

    // A home page over the sign-in page, its data loaded.
    struct Home
    {
        // The content holds a pointer to this state. Members are destroyed in reverse order, so
        // the state has to stay declared first to outlive the content.
        IndexState state;
        IndexPageContentState content;
        Home() { content.setIndexState(&state); }
    };
    std::unique_ptr<Home> home;

    // Leaves the stack at login, index with the data loaded and the request log empty. Later
    // counts therefore start from 0: a test that expects one "index" request means one refetch,
    // not the first load.
    void openHome(const char *data = kHome)
    {
        Navigator::instance().pushNamed(QStringLiteral("login"));
        Navigator::instance().pushNamed(QStringLiteral("index"));
        // The answer has to be in place before the clock moves, since the fetch goes out as soon
        // as the delay is over.
        service.answer(QStringLiteral("index"), parsed(data));
        home = std::make_unique<Home>();
        home->content.componentComplete();
        // The first fetch waits for 500 ms of the world's clock, not of real time. Without this
        // step loading() would stay true and the wait below would run out.
        world->clock.advance(500ms);
        QTRY_VERIFY(!home->state.loading());
        QVERIFY(SignInWorld::settle());
        // Comes after the settling, so that late requests of the opening are wiped as well and
        // don't land in the counts of the test.
        service.server().clearRequests();
    }

private Q_SLOTS:
    void init() { world = std::make_unique<SignInWorld>(service); }
    void cleanup()
    {
        // The page goes before the world whose clock it runs on. The pointer is null in tests that
        // never called openHome(), and reset() does nothing then.
        home.reset();
        world.reset();
    }

    // ---- fetching

    void firstFetch()
    {
        service.answer(QStringLiteral("index"), parsed(kHome));
        Home h;
        // The page counts as loading from its construction, before a request exists, so it starts
        // with the spinner and not with the empty picture.
        QVERIFY(h.state.loading());
        QVERIFY(!h.state.hasData());
        h.content.componentComplete();
        // One millisecond short of the delay. The next advance makes it 500, which pins the
        // boundary from both sides.
        world->clock.advance(499ms);
        // Moving the fake clock doesn't deliver network traffic. This real wait gives a request
        // sent too early the time to arrive, otherwise the count of 0 would prove nothing.
        QTest::qWait(50);
        QCOMPARE(service.count(QStringLiteral("index")), 0);
        world->clock.advance(1ms);
        QTRY_COMPARE(service.count(QStringLiteral("index")), 1);
        QCOMPARE(json::qs(json::dump(service.params(QStringLiteral("index")).first())), QStringLiteral("{}"));
        QTRY_VERIFY(!h.state.loading());
        QVERIFY(h.state.hasData());
        QCOMPARE(h.state.name(), QStringLiteral("林小禾"));
    }

    // Destroys the page inside the 500 ms delay and then moves the clock a full second, well past
    // it. The pending fetch has to die with the page instead of running on freed memory.
    void noFetchWhenGone()
    {
        auto h = std::make_unique<Home>();
        h->content.componentComplete();
        h.reset();
        world->clock.advance(1s);
        QTest::qWait(50);
        QCOMPARE(service.count(QStringLiteral("index")), 0);
    }

    void failures_data()
    {
        // Each row is a whole reply body. The rows cover an explicit error, data of the wrong
        // shape (a list where an object is expected), no data at all, text that isn't JSON, and an
        // error status inside the body.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("refused") << QByteArray(R"({"status":200,"data":{"index":{"errno":5,"errMsg":"x"}}})");
        // It is the presence of errno that makes the reply an error, not its value, so 0 must not
        // be read as success.
        QTest::newRow("errno 0 is still an error")
            << QByteArray(R"({"status":200,"data":{"index":{"errno":0}}})");
        QTest::newRow("a list") << QByteArray(R"({"status":200,"data":{"index":{"data":[1,2]}}})");
        QTest::newRow("nothing") << QByteArray(R"({"status":200,"data":{"index":{}}})");
        QTest::newRow("unreadable") << QByteArray("<html>");
        QTest::newRow("server error") << QByteArray(R"({"status":500,"message":"x"})");
    }
    // Runs each bad reply twice: against an empty state, which must stay without data, and against
    // a loaded one, which must keep it. In both cases loading() has to end, or the spinner would
    // turn forever.
    void failures()
    {
        QFETCH(QByteArray, reply);
        // The 200 passed to reply() is the same for every row, so the failure is carried by the
        // body alone.
        service.handle(QStringLiteral("index"),
                       [reply](const Json &, FakeService::Exchange &e) { e.reply(200, reply); });
        // First load: nothing to keep.
        IndexState state;
        state.fetchIndexData();
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.hasData());
        // A later failure keeps what was loaded.
        service.answer(QStringLiteral("index"), parsed(kHome));
        state.fetchIndexData();
        QTRY_VERIFY(state.hasData());
        // The load has to be over before the next fetch. A call made while one is running is
        // refused, and the bad reply would then never be asked for.
        QTRY_VERIFY(!state.loading());
        // The answer() above took the place of the first handler, so the bad reply has to be
        // installed again.
        service.handle(QStringLiteral("index"),
                       [reply](const Json &, FakeService::Exchange &e) { e.reply(200, reply); });
        state.fetchIndexData();
        // Checked without waiting: fetchIndexData() raises the flag before it returns, even when
        // there is old data to show.
        QVERIFY(state.loading());
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.name(), QStringLiteral("林小禾"));
    }

    // Two fetches, one request. The refused second call ends the loading state by itself, while
    // the first is still held at the service. So loading() being false doesn't mean that nothing
    // is under way: the data still arrives when the first reply is released.
    void duplicateFetch()
    {
        service.hold(QStringLiteral("index"));
        IndexState state;
        state.fetchIndexData();
        // Waits until the first request has reached the service, so the second call surely meets
        // one in flight.
        QTRY_COMPARE(service.heldCount(), 1);
        state.fetchIndexData(); // refused on our side while the first runs
        QTRY_VERIFY(!state.loading());
        QVERIFY(!state.hasData());
        service.release(QStringLiteral("index"), parsed(kHome));
        QTRY_VERIFY(state.hasData());
        QCOMPARE(service.count(QStringLiteral("index")), 1);
    }

    // ---- what the page shows

    void card_data()
    {
        // The avatar column is the number in the picture's file name: 1 for "男" and 2 for
        // everything else, a missing gender and the number 1 included. The dot between grade and
        // area stays even when both are empty. Numbers are shown as text and null as nothing, so
        // grade 8 with a null area gives "8·".
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("gradeArea");
        QTest::addColumn<QString>("name");
        QTest::newRow("girl") << QByteArray(R"({"name":"A","gender":"女","grade":"初二","area":"杭州"})")
                              << "2"
                              << "初二·杭州"
                              << "A";
        QTest::newRow("boy") << QByteArray(R"({"name":"B","gender":"男"})") << "1"
                             << "·"
                             << "B";
        QTest::newRow("no gender") << QByteArray(R"({})") << "2"
                                   << "·"
                                   << "";
        QTest::newRow("numbers") << QByteArray(R"({"name":7,"gender":1,"grade":8,"area":null})") << "2"
                                 << "8·"
                                 << "7";
        // The name must come through unchanged, neither stripped nor escaped by the state.
        QTest::newRow("markup stays text") << QByteArray(R"({"name":"<b>x</b>"})") << "2"
                                           << "·"
                                           << "<b>x</b>";
    }
    void card()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, avatar);
        QFETCH(QString, gradeArea);
        QFETCH(QString, name);
        Json j;
        QVERIFY(json::parse(data, j));
        service.answer(QStringLiteral("index"), j);
        IndexState state;
        state.fetchIndexData();
        QTRY_VERIFY(state.hasData());
        QCOMPARE(state.avatar(),
                 QStringLiteral("qrc:/assets/images/index/index-user-avatar-%1.png").arg(avatar));
        QCOMPARE(state.gradeArea(), gradeArea);
        QCOMPARE(state.name(), name);
        QVERIFY(state.courses().isEmpty()); // no "stat": the empty picture
    }

    void courses()
    {
        openHome();
        // Both courses are listed, and all seven items of the first one, although three of them
        // open nothing when tapped. What can be shown and what can be opened are decided
        // separately.
        const QVariantList list = home->state.courses();
        QCOMPARE(list.size(), 2);
        const QVariantMap maths = list[0].toMap();
        QCOMPARE(maths["icon"].toString(),
                 QStringLiteral("qrc:/assets/images/index/index-stat-course-2.png"));
        QCOMPARE(maths["course"].toString(), QStringLiteral("初中数学"));
        QCOMPARE(maths["time"].toString(), QStringLiteral("32分钟"));
        const QVariantList items = maths["items"].toList();
        QCOMPARE(items.size(), 7);
        // Item 0 has a desc ("行程问题") and takes two lines; item 1 has an empty one and takes a
        // single line.
        QVERIFY(items[0].toMap()["twoLine"].toBool());
        QVERIFY(!items[1].toMap()["twoLine"].toBool());
        QCOMPARE(items[1].toMap()["status"].toString(), QStringLiteral("学习中"));
        const QVariantMap other = list[1].toMap();
        // The second course's id is "../../secret". It must not become part of a picture path, so
        // the neutral icon is used, while its course name, the number 12, is still shown as "12".
        QCOMPARE(other["icon"].toString(), IndexState::neutralCourseIcon());
        QCOMPARE(other["course"].toString(), QStringLiteral("12"));
    }

    void courseIcon_data()
    {
        // The ids are JSON text, so 2 is a number and "12" in quotes a string. Only a non-negative
        // integer or a string made up wholly of ASCII digits may enter the file name. "2/../3"
        // starts with a digit and is still refused, and full-width digits don't count even though
        // Unicode classes them as digits.
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("icon"); // "" for the neutral one
        QTest::newRow("integer") << QByteArray("2") << "index-stat-course-2.png";
        QTest::newRow("digits") << QByteArray(R"("12")") << "index-stat-course-12.png";
        QTest::newRow("path") << QByteArray(R"("../logo")") << "";
        QTest::newRow("digits and more") << QByteArray(R"("2/../3")") << "";
        QTest::newRow("empty") << QByteArray(R"("")") << "";
        QTest::newRow("negative") << QByteArray("-3") << "";
        QTest::newRow("decimal") << QByteArray("2.5") << "";
        QTest::newRow("absent") << QByteArray("null") << "";
        QTest::newRow("full-width digits") << QByteArray(R"("２")") << "";
    }
    void courseIcon()
    {
        QFETCH(QByteArray, id);
        QFETCH(QString, icon);
        Json j;
        QVERIFY(json::parse(id, j));
        QCOMPARE(IndexState::courseIcon(j), icon.isEmpty()
                                                ? IndexState::neutralCourseIcon()
                                                : QStringLiteral("qrc:/assets/images/index/") + icon);
    }

    // ---- the date line

    void dateLine_data()
    {
        // Month and day are written without a leading zero, hour and minute with one: 5 March,
        // 9:07 gives "3月5日 … 09:07". The rows cover all seven weekdays, with Sunday written 日 and
        // not as a number.
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("wednesday") << QDateTime(QDate(2025, 3, 5), QTime(9, 7)) << "3月5日 星期三 09:07";
        QTest::newRow("no padding of the date")
            << QDateTime(QDate(2026, 1, 9), QTime(0, 5)) << "1月9日 星期五 00:05";
        QTest::newRow("monday") << QDateTime(QDate(2026, 3, 2), QTime(23, 59)) << "3月2日 星期一 23:59";
        QTest::newRow("tuesday") << QDateTime(QDate(2026, 3, 3), QTime(12, 0)) << "3月3日 星期二 12:00";
        QTest::newRow("thursday") << QDateTime(QDate(2026, 3, 5), QTime(8, 30)) << "3月5日 星期四 08:30";
        QTest::newRow("saturday") << QDateTime(QDate(2026, 3, 7), QTime(10, 10)) << "3月7日 星期六 10:10";
        QTest::newRow("sunday") << QDateTime(QDate(2026, 12, 27), QTime(18, 45)) << "12月27日 星期日 18:45";
    }
    void dateLine()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(IndexPageContentState::dateLine(time), text);
    }

    // Starts half a second before midnight, so one second later the time is 00:00:00.500 and the
    // minute, the date and the weekday change together. That must be one change signal, not one
    // per part.
    void dateLineFollowsTheClock()
    {
        world->clock.setNow(QDateTime(QDate(2026, 3, 8), QTime(23, 59, 59, 500)));
        // No IndexState is set here, and the clock still passes the 500 ms mark of the first
        // fetch, so the page has to cope without a state.
        IndexPageContentState content;
        content.componentComplete();
        QCOMPARE(content.dateText(), QStringLiteral("3月8日 星期日 23:59"));
        // Attached after componentComplete(), so setting the first text isn't counted.
        QSignalSpy changed(&content, &IndexPageContentState::dateTextChanged);
        world->clock.advance(1s);
        QCOMPARE(content.dateText(), QStringLiteral("3月9日 星期一 00:00"));
        QCOMPARE(changed.count(), 1);
    }

    // ---- taps

    void tiles()
    {
        // Each tile is flattened into "caption section/subject info picture", with "-" where
        // isShowInfo is false. Comparing whole lists also fixes the order of the tiles. The
        // picture name repeats the two ids: 20/2 goes with index-20-2.
        const auto &t = IndexPageContentState::tiles();
        QStringList rows;
        for (const auto &tile : t)
            rows.append(QStringLiteral("%1 %2/%3 %4 %5")
                            .arg(tile.caption)
                            .arg(tile.sectionId)
                            .arg(tile.subjectId)
                            .arg(tile.isShowInfo ? "info" : "-", tile.picture));
        QCOMPARE(rows, (QStringList{"初中数学 20/2 info index-20-2", "初中物理 20/4 info index-20-4",
                                    "初中化学 20/5 info index-20-5", "初中英语 20/3 - index-20-3",
                                    "初中科学 20/9 info index-20-9", "高中数学 30/2 - index-30-2",
                                    "高中物理 30/4 - index-30-4", "高中化学 30/5 - index-30-5",
                                    "高中英语 30/3 - index-30-3"}));
    }

    void tileOpensTheCourseList()
    {
        openHome();
        LoginProvider *login = ProviderCreate::get<LoginProvider>();
        // Called first so that the 60 read after the tap speaks for a reset by the tap.
        login->cutDown();
        home->content._nextPage(20, 3, QStringLiteral("初中英语"), false);
        QCOMPARE(login->countdown(), 60);
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("list"));
        // The arguments are compared as exact text, key order and spacing included, because the
        // reports carry this text. Changing either changes what is reported.
        QCOMPARE(MyNavigatorObserver::instance().currentArguments().value_or(QString()),
                 QStringLiteral("{sectionId: 20, subjectId: 3, isShowInfo: false, subject: 初中英语}"));
        QVERIFY(SignInWorld::settle());

        // Back from the course list: the spinner, then the data again.
        service.hold(QStringLiteral("index"));
        // The service is already holding "index" at this point. Otherwise a quick reply could end
        // the loading before the spinner is checked.
        Navigator::instance().pop();
        QVERIFY(home->state.loading());
        QTRY_COMPARE(service.heldCount(), 1);
        service.release(QStringLiteral("index"), parsed(kHome));
        QTRY_VERIFY(!home->state.loading());
    }

    void items_data()
    {
        // Row is the index into the items of kHome's first course, so adding or moving items there
        // shifts these numbers.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("route"); // "" when nothing opens
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("refetch");
        QTest::newRow("lesson") << 0 << "lessonPageNew"
                                << "{lessonId: 501, lesson_name: 行程问题, subject: 初中数学}" << true;
        // The id is the string "401" in the data and is passed on as a number. An empty desc
        // leaves lesson_name empty but still present in the text.
        QTest::newRow("lesson id as text") << 1 << "lessonPageNew"
                                           << "{lessonId: 401, lesson_name: , subject: 初中数学}" << true;
        QTest::newRow("review book") << 2 << "review"
                                     << "{textbookId: 12, subject: 初中数学, lessonId: 501}" << false;
        // A missing lesson_id is written as null and doesn't stop the book from opening, whereas a
        // textbook_id such as "abc" does.
        QTest::newRow("review book without a lesson")
            << 3 << "review"
            << "{textbookId: 21, subject: 初中数学, lessonId: null}" << false;
        QTest::newRow("paper") << 4 << ""
                               << "" << false;
        QTest::newRow("textbook not a number") << 5 << ""
                                               << "" << false;
        QTest::newRow("lesson id not a number") << 6 << ""
                                                << "" << false;
    }
    // Follows one tap there and back. Coming back from a lesson loads the home data again, coming
    // back from a review book doesn't.
    void items()
    {
        QFETCH(int, row);
        QFETCH(QString, route);
        QFETCH(QString, arguments);
        QFETCH(bool, refetch);
        openHome();
        LoginProvider *login = ProviderCreate::get<LoginProvider>();
        login->cutDown();
        home->content.openItem(0, row);
        QCOMPARE(login->countdown(), 60); // every tap counts as activity
        if (route.isEmpty()) {
            QCOMPARE(stackNames(), (QStringList{QStringLiteral("login"), QStringLiteral("index")}));
            return;
        }
        QCOMPARE(Navigator::instance().topName(), route);
        QCOMPARE(MyNavigatorObserver::instance().currentArguments().value_or(QString()), arguments);
        QVERIFY(SignInWorld::settle());
        // Drops what was sent while the page opened, so the count at the end covers only what the
        // return causes.
        service.server().clearRequests();
        Navigator::instance().pop();
        // Read straight after the pop, before any reply can be handled, so the flag shows whether
        // the return itself started a fetch.
        QCOMPARE(home->state.loading(), refetch);
        QVERIFY(SignInWorld::settle());
        QCOMPARE(service.count(QStringLiteral("index")), refetch ? 1 : 0);
    }

    // Ids of any size in the home data open their pages with the very ids, as numbers or as
    // decimal text.
    void idsOfAnySize_data() { addIdsOfAnySize(); }
    // Guards against ids passing through a double, which is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992. The properties are compared as qint64
    // and the arguments as decimal text, so a loss in either shows.
    void idsOfAnySize()
    {
        QFETCH(qint64, id);
        const QString text = QString::number(id);
        Json homeData = parsed(kHome);
        // Replaces the first course's items with three: a lesson with the id as a number, a lesson
        // with it as text, and a review book that uses both forms.
        homeData["stat"][0]["items"] = Json::array(
            {Json{{"name", "第5讲"}, {"desc", "行程问题"}, {"type", "lesson"}, {"data_id", id}},
             Json{{"name", "第4讲"}, {"desc", ""}, {"type", "lesson"}, {"data_id", json::str(text)}},
             Json{{"name", "错题本"},
                  {"desc", ""},
                  {"type", "review_book"},
                  {"textbook_id", json::str(text)},
                  {"lesson_id", id}}});
        // Kept in a named string because openHome() takes a plain pointer, which must stay valid
        // until the text has been parsed.
        const std::string data = homeData.dump();
        openHome(data.c_str());

        for (int row : {0, 1}) {
            home->content.openItem(0, row);
            QCOMPARE(Navigator::instance().topName(), QStringLiteral("lessonPageNew"));
            QCOMPARE(Navigator::instance().top()->properties.value("lessonId"),
                     QVariant::fromValue<qint64>(id));
            QCOMPARE(MyNavigatorObserver::instance().currentArguments().value_or(QString()),
                     QStringLiteral("{lessonId: %1, lesson_name: %2, subject: 初中数学}")
                         .arg(text, row == 0 ? QStringLiteral("行程问题") : QString()));
            QVERIFY(SignInWorld::settle());
            Navigator::instance().pop();
            // The return from a lesson refetches. The next tap waits for that to end, so it
            // doesn't work on a list that is about to be replaced.
            QTRY_VERIFY(!home->state.loading());
            QVERIFY(SignInWorld::settle());
        }

        home->content.openItem(0, 2);
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("review"));
        const QVariantMap properties = Navigator::instance().top()->properties;
        QCOMPARE(properties.value("textbookId"), QVariant::fromValue<qint64>(id));
        QCOMPARE(properties.value("lessonId"), QVariant::fromValue<qint64>(id));
        QCOMPARE(MyNavigatorObserver::instance().currentArguments().value_or(QString()),
                 QStringLiteral("{textbookId: %1, subject: 初中数学, lessonId: %1}").arg(text));
    }

    // The home page is destroyed while the lesson lies on top of it. Whatever the page left behind
    // for the return must then do nothing: no call into the dead object and no request.
    void returnAfterTheHomePageIsGone()
    {
        openHome();
        home->content.openItem(0, 0);
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("lessonPageNew"));
        home.reset();
        Navigator::instance().pop();
        QVERIFY(SignInWorld::settle());
        QCOMPARE(service.count(QStringLiteral("index")), 0);
    }

    // Covers a course index past the two in the data, an item index past the seven, and negative
    // values for both. None of them may open a page or read outside the lists.
    void tapsOutOfRange()
    {
        openHome();
        home->content.openItem(5, 0);
        home->content.openItem(0, 99);
        home->content.openItem(-1, -1);
        QCOMPARE(stackNames(), (QStringList{QStringLiteral("login"), QStringLiteral("index")}));
    }

    // ---- signing out

    void signOutDialog()
    {
        openHome();
        home->content.showLogoutDialog();
        CustomDialogState *d = topDialog();
        // Stops here if no dialog is on top, as the lines below use the pointer unchecked.
        QVERIFY(d);
        QCOMPARE(d->content(), QStringLiteral("确定退出登录吗？"));
        QCOMPARE(d->confirmText(), QStringLiteral("确定"));
        QCOMPARE(d->cancelText(), QStringLiteral("取消"));
        QCOMPARE(d->image(), QStringLiteral("assets/images/notifaction.png"));
        QVERIFY(!d->isOnlyConfirm());
        QVERIFY(!d->timeCutdown());
        QVERIFY(d->cancelAutoClose());
        // Confirming doesn't close the dialog by itself, because a refused sign-out has to leave
        // it open for another try. Cancelling closes it at once, as nothing is awaited.
        QVERIFY(!d->comfirmAutoClose());
        d->_handleCancel();
        world->clock.advance(300ms);
        QCOMPARE(stackNames(), (QStringList{QStringLiteral("login"), QStringLiteral("index")}));
        QCOMPARE(service.count(QStringLiteral("logout")), 0);
    }

    void signOut_data()
    {
        // Only a readable refusal from the service keeps the user signed in. With a reply that
        // can't be read the sign-out still goes through on this side, so a broken service can't
        // lock somebody in.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("accepted") << QByteArray(R"({"status":200,"data":{"logout":{"data":{}}}})") << true;
        QTest::newRow("refused") << QByteArray(
                                        R"({"status":200,"data":{"logout":{"errno":5,"errMsg":"稍后再试"}}})")
                                 << false;
        QTest::newRow("failed on our side") << QByteArray("garbage") << true;
    }
    void signOut()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, signedOut);
        openHome();
        // This value and the timer below stand in storage so that the sign-out has something to
        // clear. After a refusal both must still be there.
        sp().setInt(QStringLiteral("loginId"), 77);
        LoginProvider *login = ProviderCreate::get<LoginProvider>();
        // Owns the timer and lives to the end of the test, so a missing timer afterwards is the
        // work of the sign-out and not of a dying owner.
        QObject owner;
        StorageService::setTimer(world->clock.every(&owner, 60s, [] {}));
        service.handle(QStringLiteral("logout"),
                       [reply](const Json &, FakeService::Exchange &e) { e.reply(200, reply); });
        home->content.showLogoutDialog();
        // The dialog's own report has its answer before the sign-out begins.
        QVERIFY(SignInWorld::settle());
        CustomDialogState *d = topDialog();
        d->_handleConfirm();
        QTRY_COMPARE(service.count(QStringLiteral("logout")), 1);
        QCOMPARE(json::qs(json::dump(service.params(QStringLiteral("logout")).first())),
                 QStringLiteral("{}"));
        QVERIFY(SignInWorld::settle());
        // After a refusal everything stays as it was: the dialog on top of the home page, the
        // stored id and the timer. The page shows no toast either.
        if (!signedOut) {
            QCOMPARE(stackNames(), (QStringList{QStringLiteral("login"), QStringLiteral("index"),
                                                QStringLiteral("<dialog>")}));
            QVERIFY(sp().contains(QStringLiteral("loginId")));
            QVERIFY(StorageService::timer());
            QCOMPARE(world->toastCount(), 0);
            return;
        }
        QCOMPARE(stackNames(), QStringList{QStringLiteral("login")});
        QVERIFY(!StorageService::timer());
        // Waits, unlike the check of the timer above, so the stored id may go a little later than
        // the pages.
        QTRY_VERIFY(!sp().contains(QStringLiteral("loginId")));
        QCOMPARE(login->countdown(), 60);
        // The dialog's "enter" went out before the sign-out. The reports of the sign-out itself
        // (the dialog's exit, the new sign-in page's enter) are refused when they meet one in
        // flight, which depends on when the service answers: each goes out at most once.
        QStringList entered;
        for (const Json &r : service.reports(QStringLiteral("enter")))
            entered.append(json::text(r["page"]));
        QVERIFY2(!entered.isEmpty() && entered.first() == QStringLiteral("index-dialog"),
                 qPrintable(entered.join(u',')));
        QVERIFY2(entered.size() == 1 ||
                     entered == (QStringList{QStringLiteral("index-dialog"), QStringLiteral("login")}),
                 qPrintable(entered.join(u',')));
        QVERIFY(service.reports(QStringLiteral("exit")).size() <= 1);
    }

    // Confirms twice in a row, before the request can have arrived, and a third time while the
    // reply is held. All three together must give one request.
    void oneLogoutAtATime()
    {
        openHome();
        service.hold(QStringLiteral("logout"));
        home->content.showLogoutDialog();
        // Guarded, since the dialog is owned elsewhere and may be gone by the third confirm. The
        // pointer turns null in that case instead of dangling.
        const QPointer<CustomDialogState> d = topDialog();
        d->_handleConfirm();
        d->_handleConfirm();
        QTRY_COMPARE(service.heldCount(), 1);
        if (d)
            d->_handleConfirm();
        // Real time for a surplus request to reach the service before the count is taken.
        QTest::qWait(100);
        QCOMPARE(service.count(QStringLiteral("logout")), 1);
        // With the reply outstanding the dialog is still on top; only the release below takes the
        // stack back to login.
        QCOMPARE(stackNames().last(), QStringLiteral("<dialog>"));
        service.release(QStringLiteral("logout"), Json::object());
        QTRY_COMPARE(stackNames(), QStringList{QStringLiteral("login")});
    }

    // The lock against a second logout has to be lifted by a refusal. The same dialog is confirmed
    // again, which works because a refusal leaves it open, and the service sees two requests in
    // total.
    void retryAfterARefusal()
    {
        openHome();
        service.refuse(QStringLiteral("logout"), 5, "稍后再试");
        home->content.showLogoutDialog();
        CustomDialogState *d = topDialog();
        d->_handleConfirm();
        QTRY_COMPARE(service.count(QStringLiteral("logout")), 1);
        // The refusal must have been handled before the second confirm. Arriving while the first
        // logout still runs, that confirm would be ignored and the count would stay at 1.
        QVERIFY(SignInWorld::settle());
        service.answer(QStringLiteral("logout"), Json::object());
        d->_handleConfirm();
        QTRY_COMPARE(stackNames(), QStringList{QStringLiteral("login")});
        QCOMPARE(service.count(QStringLiteral("logout")), 2);
    }
};

// Runs on a QCoreApplication without a GUI, so the page states are tested without windows or QML.
// The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstIndex)
#include "tst_index.moc"
