/*
 * Drives the review book page state and the provider behind it against scripted service replies,
 * then checks models, held JSON, toasts and recorded requests. A case first scripts replies on the
 * shared world, either answered at once, delayed, or held until released, then builds a page, asks
 * for the book and waits for the load to end. Taps go in through the page; results are read back
 * from its card, lesson and answer models or from the holder. Reports of stars and reasons run on
 * their own after a tap, so cases wait for them apart from loads. The world and holder are shared
 * by all cases, which is why each one starts with a reset and ends by waiting for outstanding
 * work.
 */
#include "base/provider_create.h"
#include "pages/review_book_page_state.h"
#include "providers/login_provider.h"
#include "providers/reported_values.h"
#include "providers/review_book_provider.h"
#include "tests/support/practice_fixture.h"
#include "utils/serial_calls.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// The review book holder and the review book page's state over the fake service: what loads
// keep, which lesson is selected, what the cards say, and what stars, reasons, the answer
// switch and print send.
class TestReview : public QObject
{
    Q_OBJECT

    PracticeWorld world;
    // Null until makePage runs. A case may move it out or reset it to play a visitor who leaves
    // while a call is still out.
    std::unique_ptr<ReviewBookPageState> page;

    // Looked up at each use, so no pointer to the provider is kept from one case to the next.
    ReviewBookProvider *holder() const { return ProviderCreate::get<ReviewBookProvider>(); }

    // Three lessons: the first of two questions, the second without questions, the third of
    // one; textbook 8 has one lesson of its own.
    static Json book(qint64 textbookId = 7)
    {
        // Only id 8 gets the short book. Other ids, and the 0 that answerBooks puts in for a
        // request without an id, get the three lessons below.
        if (textbookId == 8)
            return Json::parse(
                R"({"lessons":[{"id":81,"name":"另一本","questions":[{"lesson_id":81,"question_id":1}]}]})");
        // The entries are uneven so that one book covers many edge cases: levels come as number
        // and as text, question 102 has no day, type or knowledge, lesson 13 has no name, and
        // "看错题目" is not among the reason labels expected for 数学.
        return Json::parse(R"({"lessons":[
            {"id":11,"name":"有理数","questions":[
                {"lesson_id":11,"question_id":101,"level":0,"day":"2025.03.14","type":"课后练习","qtype":"单选题",
                 "info":{"knowledge":{"name":"有理数的加法"},"reason":["计算错误","看错题目"]},
                 "content":{"caption":"计算 1+1","children":[],"options":["1","2","3","4"]},
                 "solution":"B","explains":"一加一<br>等于二"},
                {"lesson_id":11,"question_id":102,"level":3,"qtype":"解答题",
                 "info":{"reason":[]},"content":{"caption":"说明理由","options":["甲","乙"]},
                 "solution":"","explains":"第一步<br>第二步"}]},
            {"id":12,"name":"整式","questions":[]},
            {"id":13,"questions":[{"lesson_id":13,"question_id":301,"level":"2",
                 "content":{"caption":"题","children":[{"content":{"caption":"甲"}},{"content":{"caption":"乙"}}]}}]}
        ]})");
    }
    void answerBooks(int delayMs = 0)
    {
        // The reply is built from the id in the request, so pages of different textbooks are each
        // answered with their own book. A delay leaves a case time to look at the state while the
        // load is out.
        world.answer(
            "reviewbook",
            [](const Json &p) { return book(json::integer(json::member(p, "id")).value_or(0)); }, delayMs);
    }
    void makePage(const QString &subject = QStringLiteral("数学"),
                  std::optional<qint64> lessonId = std::nullopt, int textbookId = 7)
    {
        // The new page is built before the assignment destroys the old one, so for a moment both
        // exist. No load starts here: the case asks for it once textbook, subject and lesson are
        // set.
        page = std::make_unique<ReviewBookPageState>();
        page->setTextbookId(textbookId);
        page->setSubject(subject);
        page->setLessonId(lessonId);
    }
    // Gives false when the load has not ended in time, so callers wrap it in QVERIFY. The handler
    // is set before the load, since the request needs something to answer it.
    bool openPage(const QString &subject = QStringLiteral("数学"),
                  std::optional<qint64> lessonId = std::nullopt)
    {
        answerBooks();
        makePage(subject, lessonId);
        page->getReviewBookList();
        return settled();
    }
    bool settled()
    {
        // The wait keeps the event loop running, which delayed replies need in order to arrive. It
        // ends on failed loads too, so a case that cares must also ask isError.
        return QTest::qWaitFor([&] { return !holder()->isLoading(); }, 5000);
    }
    bool callsEnded()
    {
        // Covers the star and reason queues only. A print request is in neither, so cases that
        // print wait for its toast instead.
        return QTest::qWaitFor(
            [&] {
                return SerialCalls::instance().pending(QStringLiteral("reviewbookLevel")) == 0 &&
                       SerialCalls::instance().pending(QStringLiteral("reviewbookReason")) == 0;
            },
            5000);
    }
    // Rows here are card rows, and row 0 is the answer switch card. The question at index i is
    // therefore at row i + 1: starTapped(0, 2) shows its effect in card(1, StarsRole).
    QVariant card(int row, int role) const { return page->cards()->data(page->cards()->index(row), role); }
    QVariant lessonRow(int row, int role) const
    {
        return page->lessons()->data(page->lessons()->index(row), role);
    }
    // Gives one flag per lesson row, so a comparison proves both that the right row is selected
    // and that no other row is.
    QList<bool> selectedRows() const
    {
        QList<bool> rows;
        for (int i = 0; i < page->lessons()->rowCount(); ++i)
            rows.append(lessonRow(i, ReviewLessonModel::SelectedRole).toBool());
        return rows;
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around every case and, for cases with data, around every data
    // row, so each row starts from a reset world.
    void init() { world.reset(); }
    // Loads and reports must end before the page goes and the world is torn down, or a late reply
    // of this case could land in the next one.
    void cleanup()
    {
        QVERIFY(settled());
        QVERIFY(callsEnded());
        page.reset();
        world.tearDown();
    }

    // The rows split replies into those read as a book, possibly an empty one, and those refused
    // as a whole. For refused replies the holder is in error, keeps no lesson and has nothing to
    // print, hence 0 lessons and print id 0.
    void bookReplies_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("lessons");
        QTest::addColumn<qint64>("printId");

        QTest::newRow("lessons empty") << QByteArray(R"({"lessons":[]})") << false << 0 << qint64(0);
        QTest::newRow("lessons missing") << QByteArray("{}") << false << 0 << qint64(0);
        QTest::newRow("lessons null") << QByteArray(R"({"lessons":null})") << false << 0 << qint64(0);
        // A reply with errno and errMsg is a failure even when errno is 0, while the bare {} above
        // it is an empty book.
        QTest::newRow("errno 0") << QByteArray(R"({"errno":0,"errMsg":"ok"})") << true << 0 << qint64(0);
        // Printing follows the first lesson and does not skip ahead: lesson 5 has no questions, so
        // the print id is 0 although lesson 6 has one.
        QTest::newRow("first lesson without questions")
            << QByteArray(R"({"lessons":[{"id":5,"questions":[]},{"id":6,"questions":[{"question_id":1}]}]})")
            << false << 2 << qint64(0);
        // Lesson 6 has no questions key at all and still counts as a lesson, giving 2.
        QTest::newRow("first lesson with questions")
            << QByteArray(R"({"lessons":[{"id":5,"questions":[{"question_id":1}]},{"id":6}]})") << false << 2
            << qint64(5);
        QTest::newRow("not a map") << QByteArray("[1]") << true << 0 << qint64(0);
        QTest::newRow("lessons a map") << QByteArray(R"({"lessons":{"id":5}})") << true << 0 << qint64(0);
        // One malformed entry fails the whole reply: lesson 5 is well formed here, yet it is not
        // kept either.
        QTest::newRow("a lesson a number")
            << QByteArray(R"({"lessons":[{"id":5},3]})") << true << 0 << qint64(0);
        QTest::newRow("questions a text")
            << QByteArray(R"({"lessons":[{"id":5,"questions":"none"}]})") << true << 0 << qint64(0);
        QTest::newRow("a question a list")
            << QByteArray(R"({"lessons":[{"id":5,"questions":[[1]]}]})") << true << 0 << qint64(0);
    }

    void bookReplies()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, failed);
        QFETCH(int, lessons);
        QFETCH(qint64, printId);
        world.answer("reviewbook", Json::parse(data.toStdString()));
        // The spy has to exist before the load is asked for, or a change signalled early would be
        // missed.
        QSignalSpy changed(holder(), &Provider::changed);
        // Stays -1 if the callback is not called, which tells a failed load from a good one with
        // an empty list, where it becomes 0.
        int loaded = -1;
        QObject context;
        holder()->getReviewBookList(
            &context, [&](const Json &list) { loaded = int(list.size()); }, 7);
        QVERIFY(settled());
        // Listeners are told after failed loads as well as good ones, so this holds for every row.
        QTRY_VERIFY(changed.count() > 0);
        JCOMPARE(world.params("reviewbook").first(), Json::parse(R"({"id":7})"));
        QCOMPARE(holder()->isError(), failed);
        QCOMPARE(loaded, failed ? -1 : lessons);
        QCOMPARE(int(holder()->lessonList().size()), lessons);
        QCOMPARE(holder()->printLessonId(), printId);
    }

    // The service sends none of the keys checked here; the holder adds them to each lesson and
    // question while reading the reply.
    void loadAddsTheFlags()
    {
        QVERIFY(openPage());
        const Json &lessons = holder()->lessonList();
        for (const Json &lesson : lessons) {
            JCOMPARE(lesson["isOpenAnswerSwitch"], Json(false));
            QVERIFY(lesson.contains("isSelect"));
        }
        // A lesson without questions keeps its empty list; questions get their reason flags.
        JCOMPARE(lessons[1]["questions"], Json::array());
        // The map has one key for each of the six labels. The reply gave "计算错误" and "看错题目"; only
        // the first is a label, so one flag is true and sKeyList drops the other.
        JCOMPARE(
            lessons[0]["questions"][0]["isSelectReasonMap"],
            Json::parse(
                R"({"概念模糊":false,"计算错误":true,"粗心大意":false,"思路不清":false,"思维定势":false,"其他":false})"));
        JCOMPARE(lessons[0]["questions"][0]["sKeyList"], Json::parse(R"(["计算错误"])"));
        JCOMPARE(lessons[0]["questions"][1]["sKeyList"], Json::array());
    }

    void aFailureShowsUntilAGoodReply()
    {
        world.answer("reviewbook", Json::parse(R"({"errno":500,"errMsg":"busy"})"));
        makePage();
        page->getReviewBookList();
        QVERIFY(settled());
        QTRY_VERIFY(holder()->isError());
        // The failing handler is removed before the good one is set. The 50 ms delay then keeps
        // the second load out long enough for the check that follows.
        world.service().clearHandlers();
        answerBooks(50);
        page->getReviewBookList();
        // The earlier error stays until the new reply is read.
        QVERIFY(holder()->isError());
        QVERIFY(settled());
        QVERIFY(!holder()->isError());
        QCOMPARE(page->lessons()->rowCount(), 3);
    }

    void nothingToPrintWhileLoading()
    {
        QVERIFY(openPage());
        QCOMPARE(holder()->printLessonId(), qint64(11));
        // The holder already has a printable book from the first load, so the 0 seen below comes
        // from the running load and not from an empty list.
        world.service().clearHandlers();
        world.hold("reviewbook");
        makePage();
        page->getReviewBookList();
        // The request has to have reached the service before the state during the load can be
        // checked.
        QVERIFY(world.waitHeld(1));
        QCOMPARE(holder()->printLessonId(), qint64(0));
        page->printTapped();
        // With print id 0 a tap on print is answered on the spot with the empty-book toast, and no
        // request goes out.
        QCOMPARE(PracticeWorld::toasts(), QStringList{ReviewBookPageState::emptyBook});
        QCOMPARE(world.count("PrintApply"), 0);
        world.release(0, book());
        QVERIFY(settled());
        QCOMPARE(holder()->printLessonId(), qint64(11));
    }

    // A load asked for while another runs waits for it; only the latest one's reply is shown,
    // and a page that is gone hears of none.
    void loadsNeverOverlap()
    {
        world.hold("reviewbook");
        makePage();
        page->getReviewBookList();
        QVERIFY(world.waitHeld(1));
        // The first page is kept alive until the second has asked for its load, so it is destroyed
        // with its own call still out and the other one waiting.
        auto first = std::move(page);
        makePage(QStringLiteral("数学"), std::nullopt, 8);
        page->getReviewBookList();
        first.reset();
        world.release(0, book(7));
        // The second request shows up only after the first is released. By then the reply for
        // textbook 7 has been dropped, so the list is still empty.
        QVERIFY(world.waitHeld(2));
        QVERIFY(holder()->lessonList().empty());
        JCOMPARE(world.held[1].param, Json::parse(R"({"id":8})"));
        world.release(1, book(8));
        QVERIFY(settled());
        QCOMPARE(world.count("reviewbook"), 2);
        QVERIFY(!holder()->isError());
        QCOMPARE(page->lessons()->rowCount(), 1);
        // The number in the title is the lesson's place in the list, counted from 1, and not its
        // id, which is 81.
        QCOMPARE(lessonRow(0, ReviewLessonModel::TitleRole).toString(), QStringLiteral("第1讲 另一本"));
    }

    // Which lesson the first load selects, what the right side shows and what print files.
    void firstSelection_data()
    {
        QTest::addColumn<QVariant>("lessonId");
        QTest::addColumn<QList<bool>>("selected");
        QTest::addColumn<int>("cards");
        QTest::addColumn<qint64>("printId");

        // The card count is the answer switch card plus one card per question: 1 + 2 = 3 for the
        // first lesson and 1 + 1 = 2 for the third. A lesson without questions shows no cards at
        // all, not even the switch.
        QTest::newRow("no lesson given") << QVariant() << QList<bool>{true, false, false} << 3 << qint64(11);
        QTest::newRow("the third lesson")
            << QVariant(13) << QList<bool>{false, false, true} << 2 << qint64(13);
        QTest::newRow("a lesson without questions")
            << QVariant(12) << QList<bool>{false, true, false} << 0 << qint64(0);
        // With an unknown id no lesson row is marked, yet the cards and the print id fall back to
        // the first lesson: 3 cards and id 11.
        QTest::newRow("no such lesson")
            << QVariant(99) << QList<bool>{false, false, false} << 3 << qint64(11);
    }

    void firstSelection()
    {
        QFETCH(QVariant, lessonId);
        QFETCH(QList<bool>, selected);
        QFETCH(int, cards);
        QFETCH(qint64, printId);
        // An invalid QVariant stands for a page opened without a lesson, since the data column
        // cannot hold an empty optional as it is.
        QVERIFY(openPage(QStringLiteral("数学"),
                         lessonId.isValid() ? std::optional<qint64>(lessonId.toLongLong()) : std::nullopt));
        QTRY_COMPARE(selectedRows(), selected);
        QCOMPARE(page->cards()->rowCount(), cards);
        QCOMPARE(page->hasQuestions(), cards > 0);
        QCOMPARE(holder()->printLessonId(), printId);
    }

    void lessonTapsMoveTheSelection()
    {
        QVERIFY(openPage());
        // Taps pass the row in the list, not the lesson id, so 1 is lesson 12, the one without
        // questions.
        page->lessonTapped(1);
        QCOMPARE(selectedRows(), (QList<bool>{false, true, false}));
        QVERIFY(!page->hasQuestions());
        QCOMPARE(page->cards()->rowCount(), 0);
        page->printTapped();
        QCOMPARE(PracticeWorld::toasts(), QStringList{ReviewBookPageState::emptyBook});
        page->lessonTapped(2);
        QCOMPARE(holder()->printLessonId(), qint64(13));
        // The captions of child questions follow the question's own caption, each on a new line
        // and numbered from (1).
        QCOMPARE(card(1, ReviewCardModel::StemRole).toString(), QStringLiteral("1.题<br>(1)甲<br>(2)乙"));
        // Row 7 is past the three lessons, so the tap is ignored and the selection stays at 2.
        page->lessonTapped(7);
        QCOMPARE(page->selectedIndex(), 2);
        QCOMPARE(world.count("PrintApply"), 0);
    }

    // With an unmatched lesson given, a reload keeps the selected place, past a shorter list.
    void aReloadPastTheListShowsTheEmptyState()
    {
        QVERIFY(openPage(QStringLiteral("数学"), 99));
        // Selects index 2. The reload brings a single lesson, at index 0, so the kept index points
        // at nothing and the page shows no questions although that lesson has one.
        page->lessonTapped(2);
        world.service().clearHandlers();
        world.answer("reviewbook", Json::parse(R"({"lessons":[{"id":11,"questions":[{"question_id":1}]}]})"));
        page->getReviewBookList();
        QVERIFY(settled());
        QTRY_COMPARE(page->lessons()->rowCount(), 1);
        QVERIFY(!page->hasQuestions());
        QCOMPARE(page->cards()->rowCount(), 0);
    }

    void cardTexts()
    {
        QVERIFY(openPage());
        // Lesson 13 has no name, so its title is just the place in the list, with the separating
        // space still at its end.
        QCOMPARE(lessonRow(2, ReviewLessonModel::TitleRole).toString(), QStringLiteral("第3讲 "));
        QCOMPARE(lessonRow(0, ReviewLessonModel::CountRole).toInt(), 2);
        QVERIFY(card(0, ReviewCardModel::IsAnswerCardRole).toBool());
        QCOMPARE(card(1, ReviewCardModel::DayRole).toString(), QStringLiteral("2025.03.14"));
        QCOMPARE(card(1, ReviewCardModel::SourceRole).toString(), QStringLiteral("课后练习"));
        QCOMPARE(card(1, ReviewCardModel::KnowledgeRole).toString(), QStringLiteral("有理数的加法"));
        // The stem starts with the question's place in its lesson, counted from 1, not with its
        // id.
        QCOMPARE(card(1, ReviewCardModel::StemRole).toString(), QStringLiteral("1.计算 1+1"));
        QCOMPARE(card(1, ReviewCardModel::OptionsRole).toStringList(),
                 (QStringList{"A. 1", "B. 2", "C. 3", "D. 4"}));
        // Missing keys draw empty; options only for a single-choice question.
        QCOMPARE(card(2, ReviewCardModel::DayRole).toString(), QString());
        QCOMPARE(card(2, ReviewCardModel::KnowledgeRole).toString(), QString());
        QCOMPARE(card(2, ReviewCardModel::StemRole).toString(), QStringLiteral("2.说明理由"));
        QVERIFY(card(2, ReviewCardModel::OptionsRole).toStringList().isEmpty());
    }

    // optionTexts needs only the question's JSON, so no page is built and no load is run.
    void optionsPastTheAlphabet()
    {
        Json q = Json::parse(R"({"qtype":"单选题","content":{"options":[]}})");
        for (int i = 0; i < 27; ++i)
            q["content"]["options"].push_back(std::to_string(i + 1));
        const QStringList lines = ReviewBookPageState::optionTexts(q);
        QCOMPARE(lines.size(), 27);
        QCOMPARE(lines[25], QStringLiteral("Z. 26"));
        // The letter is the option's index added to 'A', which is 65: index 25 gives 90, 'Z', and
        // index 26 gives 91, '['.
        QCOMPARE(lines[26], QStringLiteral("[. 27"));
    }

    // The held question has the reasons "其他" and "看错题目". Flags stand in the order of the labels,
    // so just the place of "其他" is true, and where the labels lack it every flag is false.
    void reasonLabels_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<bool>>("heldOther");

        QTest::newRow("数学") << "数学" << QStringList{"概念模糊", "计算错误", "粗心大意",
                                                       "思路不清", "思维定势", "其他"}
                              << QList<bool>{false, false, false, false, false, true};
        QTest::newRow("物理") << "物理" << QStringList{"读数错误", "概念混淆",   "计算错误", "单位换算错误",
                                                       "思路不清", "表述不准确", "粗心大意", "其他"}
                              << QList<bool>{false, false, false, false, false, false, false, true};
        QTest::newRow("化学") << "化学" << QStringList{"概念混淆", "计算错误", "审题不清", "思维定势",
                                                       "逻辑陷阱", "粗心大意", "其他"}
                              << QList<bool>{false, false, false, false, false, false, true};
        // The shared list for subjects without one of their own. The whole name has to match:
        // "初中数学" contains "数学" and still gets this list.
        const QStringList general{"粗心大意", "概念混淆", "审题不清", "思路不清", "计算错误"};
        const QList<bool> none{false, false, false, false, false};
        QTest::newRow("英语") << "英语" << general << none;
        QTest::newRow("科学") << "科学" << general << none;
        QTest::newRow("no subject") << "" << general << none;
        QTest::newRow("a course title") << "初中数学" << general << none;
    }

    void reasonLabels()
    {
        QFETCH(QString, subject);
        QFETCH(QStringList, labels);
        QFETCH(QList<bool>, heldOther);
        world.answer("reviewbook", Json::parse(R"({"lessons":[{"id":1,"questions":[
            {"lesson_id":1,"question_id":2,"info":{"reason":["其他","看错题目"]}}]}]})"));
        makePage(subject);
        page->getReviewBookList();
        QVERIFY(settled());
        QCOMPARE(page->reasonStrList(), labels);
        QList<bool> flags;
        for (const QVariant &v : card(1, ReviewCardModel::ReasonFlagsRole).toList())
            flags.append(v.toBool());
        QCOMPARE(flags, heldOther);
    }

    // (level, star) -> lit stars after the tap, and the level sent (-1: nothing).
    void stars_data()
    {
        // The level is raw JSON text, so that rows can give a number, a text, a fraction or null.
        QTest::addColumn<QByteArray>("level");
        QTest::addColumn<int>("star");
        QTest::addColumn<int>("lit");
        QTest::addColumn<int>("sent");

        QTest::newRow("0, first") << QByteArray("0") << 0 << 1 << 1;
        // Tapping the first star again does not clear it: level 1 is sent once more.
        QTest::newRow("1, first again") << QByteArray("1") << 0 << 1 << 1;
        QTest::newRow("2, third") << QByteArray("2") << 2 << 3 << 3;
        // Only the third star is silent when it changes nothing. A level of 3 or more already
        // lights all three, so no report goes out.
        QTest::newRow("3, third") << QByteArray("3") << 2 << 3 << -1;
        QTest::newRow("3, first") << QByteArray("3") << 0 << 1 << 1;
        QTest::newRow("3, second") << QByteArray("3") << 1 << 2 << 2;
        QTest::newRow("5, third") << QByteArray("5") << 2 << 3 << -1;
        QTest::newRow("text 2, third") << QByteArray(R"("2")") << 2 << 3 << 3;
        QTest::newRow("2.0, third") << QByteArray("2.0") << 2 << 3 << 3;
        QTest::newRow("text 3, third") << QByteArray(R"("3")") << 2 << 3 << -1;
        QTest::newRow("missing, second") << QByteArray("null") << 1 << 2 << 2;
    }

    void stars()
    {
        QFETCH(QByteArray, level);
        QFETCH(int, star);
        QFETCH(int, lit);
        QFETCH(int, sent);
        Json data = Json::parse(R"({"lessons":[{"id":4,"questions":[{"lesson_id":4,"question_id":40}]}]})");
        data["lessons"][0]["questions"][0]["level"] = Json::parse(level.toStdString());
        world.answer("reviewbook", data);
        world.answer("reviewbookLevel", Json::object());
        makePage();
        page->getReviewBookList();
        QVERIFY(settled());
        page->starTapped(0, star);
        // Read straight after the tap, before the report is waited for: the card does not wait for
        // the service.
        QCOMPARE(card(1, ReviewCardModel::StarsRole).toInt(), lit);
        QVERIFY(callsEnded());
        if (sent < 0) {
            QCOMPARE(world.count("reviewbookLevel"), 0);
            // All three silent rows end with the number 3 in the holder, also where the reply gave
            // 5 or the text "3".
            JCOMPARE(holder()->question(0, 0)["level"], Json(3));
        } else {
            QTRY_COMPARE(world.count("reviewbookLevel"), 1);
            JCOMPARE(world.params("reviewbookLevel").first(),
                     Json({{"lesson_id", 4}, {"question_id", 40}, {"level", sent}}));
        }
    }

    // Taps quicker than the service answers all arrive, in the order they were made.
    void quickTapsArriveInOrder()
    {
        QVERIFY(openPage());
        // The 200 ms delays make sure that each later tap comes while an earlier report is still
        // out.
        world.answer(
            "reviewbookReason", [](const Json &) { return Json::object(); }, 200);
        world.answer(
            "reviewbookLevel", [](const Json &) { return Json::object(); }, 200);
        page->reasonTapped(0, 0);
        page->reasonTapped(0, 0);
        // The first tap turned the label on and the second turned it off again, so the card is
        // back where it began.
        QCOMPARE(card(1, ReviewCardModel::ReasonFlagsRole).toList().first().toBool(), false);
        page->starTapped(0, 2);
        page->starTapped(0, 0);
        page->starTapped(1, 1);
        QVERIFY(callsEnded());
        const Json reason = Json::parse(R"({"lesson_id":11,"question_id":101,"reason":"概念模糊"})");
        // The two taps cancel out on the card but are not merged: both requests go out, and they
        // are equal.
        QCOMPARE(world.count("reviewbookReason"), 2);
        JCOMPARE(world.params("reviewbookReason")[0], reason);
        JCOMPARE(world.params("reviewbookReason")[1], reason);
        QList<qint64> levels;
        for (const Json &p : world.params("reviewbookLevel"))
            levels.append(p["level"].get<qint64>());
        // The third and first star of one question, then the second star of the other, give 3, 1,
        // 2. Order is kept across questions, not just within one.
        QCOMPARE(levels, (QList<qint64>{3, 1, 2}));
        // The reason request names the label; the held list never changes.
        JCOMPARE(holder()->question(0, 0)["sKeyList"], Json::parse(R"(["计算错误"])"));
    }

    void answerSwitchPerLesson()
    {
        QVERIFY(openPage());
        QVERIFY(!page->answerSwitch());
        QCOMPARE(page->answers()->rowCount(), 0);
        // Opens the answers of the selected lesson only, one row for each of its two questions.
        // The state is kept with the lesson, so it is still on when lesson 0 is selected again.
        page->answerSwitchChanged(true);
        QCOMPARE(page->answers()->rowCount(), 2);
        page->lessonTapped(2);
        QVERIFY(!page->answerSwitch());
        QCOMPARE(page->answers()->rowCount(), 0);
        page->lessonTapped(0);
        QVERIFY(page->answerSwitch());
        QCOMPARE(page->answers()->rowCount(), 2);
        // A reload replaces the lessons, and every fresh one starts with its switch off.
        page->getReviewBookList();
        QVERIFY(settled());
        QTRY_VERIFY(!page->answerSwitch());
        QCOMPARE(page->answers()->rowCount(), 0);
    }

    void answerText_data()
    {
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<QString>("text");

        // The index passed is 2, so the text starts with 3. A solution that is not empty is used
        // as it stands, with its single line breaks, and the explanation is left out.
        QTest::newRow("solution kept")
            << QByteArray(R"({"solution":"x=1<br>y=2","explains":"e"})") << QStringLiteral("3、x=1<br>y=2");
        // An empty or absent solution falls back to the explanation, in which every line break is
        // doubled.
        QTest::newRow("empty solution") << QByteArray(R"({"solution":"","explains":"a<br>b<br>c"})")
                                        << QStringLiteral("3、a<br><br>b<br><br>c");
        QTest::newRow("no solution") << QByteArray(R"({"explains":"a<br>b"})")
                                     << QStringLiteral("3、a<br><br>b");
        QTest::newRow("nothing") << QByteArray("{}") << QStringLiteral("3、");
    }

    void answerText()
    {
        QFETCH(QByteArray, question);
        QFETCH(QString, text);
        QCOMPARE(ReviewBookPageState::answerText(2, Json::parse(question.toStdString())), text);
    }

    void printRequests_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("toast");

        QTest::newRow("accepted") << QByteArray("{}") << QStringLiteral("提交成功，请在管理系统确认打印");
        // A refusal shows the service's own errMsg as the toast, not a fixed text.
        QTest::newRow("refused") << QByteArray(R"({"errno":1,"errMsg":"本讲错题正在整理"})")
                                 << QStringLiteral("本讲错题正在整理");
    }

    void printRequests()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, toast);
        QVERIFY(openPage());
        world.answer("PrintApply", Json::parse(reply.toStdString()));
        page->printTapped();
        // The outcome is told once the service has answered.
        QVERIFY(PracticeWorld::toasts().isEmpty());
        QTRY_COMPARE(PracticeWorld::toasts(), QStringList{toast});
        QCOMPARE(world.count("PrintApply"), 1);
        const Json params = world.params("PrintApply").first();
        // The id is the selected lesson's, 11, not the textbook's 7. The types value is a text
        // that contains a JSON list, not a list itself.
        JCOMPARE(params, Json({{"id", 11}, {"types", R"(["reviewbook"])"}}));
    }

    // A load that starts tells no listener; the page still shows that it waits, from the load
    // it started, until the reply for this visit is in: on the first visit, and on a visit
    // opened while an earlier one's call is still out.
    void aLoadShowsItsWait()
    {
        world.hold("reviewbook");
        makePage();
        // Both spies start after makePage, so signals from setting up the page are not counted.
        QSignalSpy told(holder(), &Provider::changed);
        QSignalSpy shown(page.get(), &ReviewBookPageState::contentChanged);
        page->getReviewBookList();
        QVERIFY(world.waitHeld(1));
        QCOMPARE(told.count(), 0);
        QVERIFY(shown.count() > 0);
        QVERIFY(page->loading());

        // Left and opened again, the first call still out.
        page.reset();
        makePage(QStringLiteral("数学"), std::nullopt, 8);
        page->getReviewBookList();
        QVERIFY(page->loading());
        // The reply for the page that is gone lets the waiting load start. It must neither end the
        // new page's wait nor reach any listener.
        world.release(0, book(7));
        QVERIFY(world.waitHeld(2));
        QVERIFY(page->loading());
        QCOMPARE(told.count(), 0);
        world.release(1, book(8));
        // The holder tells its listeners on a later turn of the event loop than the one that
        // ends its load: wait for the telling, not for the end of the load.
        QTRY_COMPARE(told.count(), 1);
        QVERIFY(!page->loading());
        QCOMPARE(page->lessons()->rowCount(), 1);
    }

    // A star or a reason whose report fails, with no later tap of the same value behind it,
    // goes back to what the service holds, and one toast says so. A reason report toggles the
    // label on the service: with the first of two taps failed, the service holds it on.
    void aFailedChangeIsUndone_data()
    {
        using Outcome = PracticeWorld::Outcome;
        QTest::addColumn<bool>("reason");             // the first reason row; else the stars
        QTest::addColumn<QList<Outcome>>("outcomes"); // one per tap
        QTest::addColumn<int>("shown");               // lit stars, or 1 for a selected reason
        QTest::addColumn<int>("toasts");
        // Stars: level 0, taps on the third star (3) then on the second (2). Reason: off, on, off.
        const QList<QPair<const char *, Outcome>> kinds{{"errno", Outcome::Errno},
                                                        {"cut body", Outcome::CutBody}};
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("stars, %s, one tap", name) << false << QList<Outcome>{kind} << 0 << 1;
            // The first tap was saved, so the undo goes back to its 3 stars and not to the level 0
            // from before both taps.
            QTest::addRow("stars, %s, the second of two", name)
                << false << QList<Outcome>{Outcome::Saved, kind} << 3 << 1;
            // The later tap sets its own value and is saved, so the failure before it leaves
            // nothing to undo: 2 stars and no toast.
            QTest::addRow("stars, %s, the first of two", name)
                << false << QList<Outcome>{kind, Outcome::Saved} << 2 << 0;
            QTest::addRow("reason, %s, one tap", name) << true << QList<Outcome>{kind} << 0 << 1;
            QTest::addRow("reason, %s, the second of two", name)
                << true << QList<Outcome>{Outcome::Saved, kind} << 1 << 1;
            // The saved second report toggles the service from off to on, while the two taps had
            // left the card off. The card has to move to on, with one toast.
            QTest::addRow("reason, %s, the first of two", name)
                << true << QList<Outcome>{kind, Outcome::Saved} << 1 << 1;
        }
        // Both reports fail, so the card returns to the loaded level 0, and the two failures
        // together give a single toast.
        QTest::addRow("stars, HTTP 500, both")
            << false << QList<Outcome>{Outcome::Http500, Outcome::Http500} << 0 << 1;
        QTest::addRow("reason, time-out, both")
            << true << QList<Outcome>{Outcome::TimeOut, Outcome::TimeOut} << 0 << 1;
        QTest::addRow("stars, saved") << false << QList<Outcome>{Outcome::Saved, Outcome::Saved} << 2 << 0;
        QTest::addRow("reason, saved") << true << QList<Outcome>{Outcome::Saved, Outcome::Saved} << 0 << 0;
    }
    void aFailedChangeIsUndone()
    {
        using Outcome = PracticeWorld::Outcome;
        QFETCH(bool, reason);
        QFETCH(QList<Outcome>, outcomes);
        QFETCH(int, shown);
        QFETCH(int, toasts);
        const auto limit = Agent::instance().timeout();
        if (outcomes.contains(Outcome::TimeOut))
            Agent::instance().setTimeout(std::chrono::milliseconds(300));
        // The time limit belongs to the shared Agent. The guard puts it back even when a failed
        // check returns early, or later cases would run with 300 ms.
        auto restore = qScopeGuard([limit] { Agent::instance().setTimeout(limit); });
        QVERIFY(openPage());
        const QString func = reason ? QStringLiteral("reviewbookReason") : QStringLiteral("reviewbookLevel");
        world.hold(func);
        // The first question holds level 0 and no "概念模糊".
        for (int n = 0; n < outcomes.size(); ++n)
            reason ? page->reasonTapped(0, 0) : page->starTapped(0, n == 0 ? 2 : 1);
        // All taps are made before the first report is settled, so a failure meets a card that
        // already shows the later tap.
        for (int n = 0; n < outcomes.size(); ++n) {
            QVERIFY(world.waitHeld(n + 1));
            const Json expected =
                reason ? Json({{"lesson_id", 11}, {"question_id", 101}, {"reason", "概念模糊"}})
                       : Json({{"lesson_id", 11}, {"question_id", 101}, {"level", n == 0 ? 3 : 2}});
            JCOMPARE(world.held[n].param, expected);
            world.settle(n, outcomes[n]);
        }
        QVERIFY(callsEnded());
        if (reason) {
            // The undo may come a moment after the queue is empty, so the card is polled. The
            // holder's flag has to agree with it.
            QTRY_COMPARE(card(1, ReviewCardModel::ReasonFlagsRole).toList().first().toBool(), shown == 1);
            JCOMPARE(holder()->question(0, 0)["isSelectReasonMap"]["概念模糊"], Json(shown == 1));
        } else {
            QTRY_COMPARE(card(1, ReviewCardModel::StarsRole).toInt(), shown);
        }
        QCOMPARE(PracticeWorld::toasts().count(ReportedValues::notSavedText()), toasts);
        // Each question and value on its own: the other question is untouched.
        QCOMPARE(card(2, ReviewCardModel::StarsRole).toInt(), 3);
    }

    // A report still out when the book is loaded anew changes nothing of the new book.
    void aFailureAfterAReloadChangesNothing()
    {
        QVERIFY(openPage());
        // Only star reports are held. The book's own handler stays in place, so the reload below
        // is answered while the report is still out.
        world.hold("reviewbookLevel");
        page->starTapped(0, 2);
        QVERIFY(world.waitHeld(1));
        page->getReviewBookList();
        QVERIFY(settled());
        world.settle(0, PracticeWorld::Outcome::Errno);
        QVERIFY(callsEnded());
        // The checks below are for something that must not happen, so there is no state to poll
        // for. The short wait gives a late undo or toast time to appear.
        QTest::qWait(20);
        QCOMPARE(card(1, ReviewCardModel::StarsRole).toInt(), 0);
        QVERIFY(PracticeWorld::toasts().isEmpty());
    }

    void noTapCountsAsActivity()
    {
        QVERIFY(openPage());
        LoginProvider *login = ProviderCreate::get<LoginProvider>();
        // Takes the countdown one below its start, so that a tap which counted as activity and set
        // it back would show in the last check.
        login->cutDown();
        world.answer("reviewbookReason", Json::object());
        world.answer("reviewbookLevel", Json::object());
        world.answer("PrintApply", Json::object());
        page->lessonTapped(2);
        page->lessonTapped(0);
        page->answerSwitchChanged(true);
        page->starTapped(0, 1);
        page->reasonTapped(0, 2);
        page->printTapped();
        page->getReviewBookList();
        QVERIFY(settled());
        QVERIFY(callsEnded());
        // The one toast is the answer to the print request, so once it is there every kind of call
        // made above has ended.
        QTRY_COMPARE(PracticeWorld::toasts().size(), 1);
        QCOMPARE(login->countdown(), LoginProvider::countdownStart - 1);
    }
};

// Runs the cases under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReview)
#include "tst_review.moc"
