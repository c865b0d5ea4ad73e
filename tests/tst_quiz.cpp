// The quiz's logic on the manual clock: whole quizzes played by taps and time steps, the
// countdown and its ring, the move from page to page, the indicator, and the score, summary
// and review that follow the last question.
#include "components/toast.h"
#include "components/video_components/answer_result_state.h"
#include "components/video_components/option_layout.h"
#include "components/video_components/question_indicator.h"
#include "components/video_components/quiz_summary.h"
#include "platform/screen_util.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/quiz_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;
using Mark = QuestionIndicatorModel::Mark;
using Tone = QuestionNumberModel::Tone;

namespace {

// Builds one question in the service's nesting: the outer "content" holds the type and the
// solution, the inner one the caption and the options. The tests for labels and for the review use
// it where quizFixture() has no fitting question.
Json question(const Json &options, const char *solution)
{
    return {{"content",
             {{"type", "单选题"},
              {"solution", solution},
              {"content", {{"caption", "题"}, {"options", options}}}}}};
}

// "c" right, "w" wrong, "u" not yet, one letter per question.
QString statusLetters(const AnswerResultState &quiz)
{
    QString out;
    for (int s : quiz.questionStatuses())
        out += s == int(QuestionStatus::correct) ? u'c' : s == int(QuestionStatus::wrong) ? u'w' : u'u';
    return out;
}

// Plays `steps` on `quiz`: "tN" taps option N of the page shown, "+N" moves the clock N ms on.
void play(ManualScheduler &clock, AnswerResultState &quiz, const QStringList &steps)
{
    // The taps in these tests rely on the fixture's right options, which are 1, 0, 2 and 3 for its
    // four questions in order. A step that does not start with "t" is read as time, its first
    // character dropped.
    for (const QString &step : steps) {
        if (step.startsWith(u't')) {
            // The page is looked up again for each tap, since the steps before it may have moved
            // the quiz on.
            QuestionPageState *page = quiz.page(quiz.currentIndex());
            // A failure here returns from play() only; the calling test is marked as failed but
            // runs on.
            QVERIFY2(page, qPrintable(step));
            page->answer(step.mid(1).toInt());
        } else {
            clock.advance(std::chrono::milliseconds(step.mid(1).toInt()));
        }
    }
}

} // namespace

// No test hands its clock to the quiz. Where a clock is used it is declared first, so it is in
// place before the quiz gets its questions and is destroyed after the quiz. The screen size and
// the toasts are singletons shared by all tests, so init() puts both back.
class TstQuiz : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // timeoutToast() changes the size to 1280 x 720, which would otherwise carry over into the
        // tests after it.
        ScreenUtil::instance().setScreenSize(1920, 1080);
        // Old toasts would break the check in timeoutToast() that exactly one entry exists.
        ToastModel::instance().clear();
    }

    // Each row gives the steps for play() and the state expected after them. Three times explain
    // most of the numbers: a question counts down from 15 s, an answer holds the page for 1000 ms,
    // and a move to the next page takes 500 ms, with the next page's countdown running from the
    // start of the move.
    void scenarios_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QList<int>>("wrong");
        QTest::addColumn<int>("correct");
        // Compared only when the quiz is not completed; the 0 in the completed rows is never read.
        QTest::addColumn<int>("remaining"); // on the page shown
        QTest::addColumn<int>("toasts");
        QTest::addColumn<int>("finishes");
        QTest::addColumn<bool>("completed");

        QTest::newRow("nothing yet") << QStringList{"+10"} << 0 << "uuuu" << QList<int>{} << 0 << 15 << 0 << 0
                                     << false;
        QTest::newRow("counting down")
            << QStringList{"+4000"} << 0 << "uuuu" << QList<int>{} << 0 << 11 << 0 << 0 << false;
        // The move starts at 1000 ms after the tap and ends at 1500, so the second page has run
        // for 500 ms and still shows 15.
        QTest::newRow("right at once") << QStringList{"+5000", "t1", "+1500"} << 1 << "cuuu" << QList<int>{}
                                       << 1 << 15 << 0 << 0 << false;
        // One millisecond short of the move: the answer is counted at once, but the page has not
        // changed.
        QTest::newRow("right, still in its second")
            << QStringList{"t1", "+999"} << 0 << "cuuu" << QList<int>{} << 1 << 15 << 0 << 0 << false;
        // The right tap starts its second at 1000 ms and the move starts at 2000. At 3000 the next
        // page has run for 1000 ms and shows 14.
        QTest::newRow("wrong then right: counted wrong")
            << QStringList{"t0", "+1000", "t1", "+2000"} << 1 << "wuuu" << QList<int>{0} << 0 << 14 << 0 << 0
            << false;
        // Each wrong tap sets the countdown back to 15, so 1000 ms after the second one it shows
        // 14; counting on from the first would give 13.
        QTest::newRow("two wrongs: recorded once") << QStringList{"t0", "+1000", "t2", "+1000"} << 0 << "wuuu"
                                                   << QList<int>{0} << 0 << 14 << 0 << 0 << false;
        // Without the reset, 13 s in all would leave 2; from the tap on, 3 s leave 12.
        QTest::newRow("a wrong tap sets the countdown back")
            << QStringList{"+10000", "t0", "+3000"} << 0 << "wuuu" << QList<int>{0} << 0 << 12 << 0 << 0
            << false;
        QTest::newRow("time-out at 15 s")
            << QStringList{"+15000"} << 0 << "wuuu" << QList<int>{0} << 0 << 15 << 1 << 0 << false;
        QTest::newRow("the countdown goes on after a time-out")
            << QStringList{"+15000", "+3000"} << 0 << "wuuu" << QList<int>{0} << 0 << 12 << 1 << 0 << false;
        // The tap 500 ms into the second is dropped, so the page stays and its countdown, running
        // since the time-out, shows 13 after 2500 ms.
        QTest::newRow("taps ignored during a time-out's second")
            << QStringList{"+15000", "+500", "t1", "+2000"} << 0 << "wuuu" << QList<int>{0} << 0 << 13 << 1
            << 0 << false;
        // The second is over at 16000 ms, so this tap is taken and moves the page on, but the
        // time-out has already marked the question wrong and it stays so.
        QTest::newRow("right after a time-out: counted wrong")
            << QStringList{"+15000", "+1000", "t1", "+2000"} << 1 << "wuuu" << QList<int>{0} << 0 << 14 << 1
            << 0 << false;
        // The countdown runs from the first tap only: 2500 ms later it shows 13, and the dropped
        // tap neither resets it nor counts as right.
        QTest::newRow("taps ignored during a wrong answer's second")
            << QStringList{"t0", "+500", "t1", "+2000"} << 0 << "wuuu" << QList<int>{0} << 0 << 13 << 0 << 0
            << false;
        // Two full countdowns give two toasts, yet question 0 stands in the wrong list once.
        QTest::newRow("every time-out toasts once")
            << QStringList{"+30000"} << 0 << "wuuu" << QList<int>{0} << 0 << 15 << 2 << 0 << false;
        // The countdown runs out at 15000 ms, before the right answer's second ends at 15500. The
        // question still counts as right, no toast is shown, and the page moves once.
        QTest::newRow("right with 0.5 s left moves on once")
            << QStringList{"+14500", "t1", "+3000"} << 1 << "cuuu" << QList<int>{} << 1 << 13 << 0 << 0
            << false;
        // Here both events fall on the same moment, 15000 ms. The next page starts then and has
        // run for 2000 ms at the end, so it shows 13.
        QTest::newRow("right with 1 s left moves on once")
            << QStringList{"+14000", "t1", "+3000"} << 1 << "cuuu" << QList<int>{} << 1 << 13 << 0 << 0
            << false;
        // Shows which event moves the page. The second tap comes at 15500 ms and lands on question
        // 2 only because the time-out began the move at 15000; had the move waited for the
        // answer's second, the tap would have gone to question 1.
        QTest::newRow("right with 0.5 s left, then the next right")
            << QStringList{"+14500", "t1", "+1000", "t0", "+2000"} << 2 << "ccuu" << QList<int>{} << 2 << 14
            << 0 << 0 << false;
        // The last question has no page to move to, so 1000 ms after its right answer the quiz
        // finishes, and the index stays at 3.
        QTest::newRow("all right") << QStringList{"t1", "+1500", "t0", "+1500", "t2", "+1500", "t3", "+1000"}
                                   << 3 << "cccc" << QList<int>{} << 4 << 0 << 0 << 1 << true;
        QTest::newRow("the last one missed")
            << QStringList{"t1", "+1500", "t0", "+1500", "t2", "+1500", "t0", "+1000", "t3", "+1000"} << 3
            << "cccw" << QList<int>{3} << 3 << 0 << 0 << 1 << true;
        // The last page started 500 ms before the third +1500 ended, so after +14000 it has run
        // for 14500 ms. The time-out and the end of the answer's second both fall within the final
        // 3000 ms, and only one of them may finish the quiz.
        QTest::newRow("last question right with 0.5 s left finishes once")
            << QStringList{"t1", "+1500", "t0", "+1500", "t2", "+1500", "+14000", "t3", "+3000"} << 3
            << "cccc" << QList<int>{} << 4 << 0 << 0 << 1 << true;
    }
    void scenarios()
    {
        QFETCH(QStringList, steps);
        ManualScheduler clock;
        AnswerResultState quiz;
        QSignalSpy finishes(&quiz, &AnswerResultState::finish);
        // Counts insertions, not entries, so a toast that has been removed again would still be
        // counted. Both spies are made before setQuestions(), which starts the first countdown.
        QSignalSpy toasts(&ToastModel::instance(), &QAbstractItemModel::rowsInserted);
        quiz.setQuestions(quizFixture());
        play(clock, quiz, steps);

        QTEST(quiz.currentIndex(), "index");
        QTEST(statusLetters(quiz), "statuses");
        QTEST(quiz.wrongQuestion(), "wrong");
        QTEST(quiz.correctCount(), "correct");
        QTEST(int(toasts.count()), "toasts");
        QTEST(int(finishes.count()), "finishes");
        QTEST(quiz.isCompleted(), "completed");
        QFETCH(bool, completed);
        if (!completed)
            QTEST(quiz.page(quiz.currentIndex())->remainingTime(), "remaining");
        else // the pages are gone with their countdowns: nothing runs on behind the summary
            QCOMPARE(clock.activeTimers(), 0);
    }

    // The earlier pages' quiz plays by the same rules; it never calls finish and hands its
    // summary nothing to mark.
    void earlierQuiz()
    {
        ManualScheduler clock;
        AnswerResultFirstState quiz;
        QSignalSpy finishes(&quiz, &AnswerResultState::finish);
        Json questions = quizFixture();
        // The fifth question is a copy of the first, so its right option is 1.
        questions.push_back(quizFixture()[0]);
        quiz.setQuestions(questions);
        // The third question is tapped right with 0.5 s left, as in the scenarios. The last one is
        // missed with "t0" before "t1" ends the quiz, which makes 4 right out of 5, or 80 %.
        play(clock, quiz,
             {"t1", "+1500", "t0", "+1500", "+14000", "t2", "+3000", "t3", "+1500", "t0", "+1000", "t1",
              "+1000"});
        QVERIFY(quiz.isCompleted());
        QCOMPARE(finishes.count(), 0);
        QCOMPARE(quiz.correctCount(), 4);
        QCOMPARE(QuizScore::of(quiz.correctCount(), quiz.count()).accuracy, 80);
        QCOMPARE(quiz.summaryErrorList(), QList<int>());
        QCOMPARE(quiz.summaryCorrectList(), QList<int>());
        // With nothing marked in the summary there is nothing to open either, so the call leaves
        // the review closed.
        quiz.openReview(2);
        QVERIFY(!quiz.showReview());
    }

    // Expected values at 1280 x 720: the top distance shrinks with the height, so 200 becomes
    // 133.3 and 300 becomes 200, while the right distance of 300 is expected unscaled.
    void timeoutToast_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("duration");
        QTest::addColumn<qreal>("right");
        QTest::addColumn<qreal>("top");
        QTest::newRow("lesson") << false << 2000 << 300.0 << 200.0 * 720 / 1080;
        QTest::newRow("earlier") << true << 2500 << 0.0 << 300.0 * 720 / 1080;
    }
    void timeoutToast()
    {
        QFETCH(bool, earlier);
        // A size other than the 1920 x 1080 of init(), where scaled and unscaled distances would
        // be equal and the check would prove nothing.
        ScreenUtil::instance().setScreenSize(1280, 720);
        ManualScheduler clock;
        std::unique_ptr<AnswerResultState> quiz(earlier ? new AnswerResultFirstState : new AnswerResultState);
        quiz->setQuestions(quizFixture());
        clock.advance(15s);
        QCOMPARE(ToastModel::instance().entries().size(), 1);
        // The entry is copied, so the checks do not depend on the model's list staying as it is.
        const ToastModel::Entry toast = ToastModel::instance().entries().first();
        QCOMPARE(toast.msg, QStringLiteral("快点答题哦"));
        QTEST(toast.duration, "duration");
        QTEST(toast.right, "right");
        QTEST(toast.top, "top");
        // All options stay neutral through the time-out's second.
        const QuestionPageState *page = quiz->page(0);
        // The clock stands exactly at the time-out, so the page is at the start of that second.
        QVERIFY(page->isTimeout());
        // The static overload works from its arguments alone; the values given here stand for a
        // page with no answer tapped, and each option of the live page has to match it.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(page->optionLook(i), QuestionPageState::optionLook(i, false, -1, -1, 0));
    }

    // While the question is open the number counts 15 down to 1; the tick that brings it to
    // 0 starts it again at once. After a right answer it goes on to 0 and stays there.
    void countdownNumbers()
    {
        ManualScheduler clock;
        AnswerResultState quiz;
        quiz.setQuestions(quizFixture());
        QuestionPageState *page = quiz.page(0);
        // Starts with the 15 shown before any tick, since `changed` reports only what comes later.
        QList<int> seen{page->remainingTime()};
        // `changed` may also come when the number is the same, so only a new value is added. A 0
        // passed on to the listeners, even for a moment, would show up in the list.
        connect(page, &QuestionPageState::changed, page, [&] {
            if (seen.last() != page->remainingTime())
                seen << page->remainingTime();
        });
        // Fifteen ticks after the first value give 16 entries; the last tick goes from 1 straight
        // to 15.
        clock.advance(15s);
        QCOMPARE(seen, (QList<int>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15}));

        // A second quiz on the same clock, now at 15 s. Its countdown starts from here, not from
        // the clock's zero.
        AnswerResultState late;
        late.setQuestions(quizFixture());
        // After 13500 ms the number is 2. The answer's second ends at 14500, with 1 shown and the
        // move starting; the tick at 15000 brings 0 in the middle of the move and stops the
        // countdown.
        clock.advance(13500ms);
        late.page(0)->answer(1); // 1.5 s left: the count reaches 0 while the page moves out
        clock.advance(1000ms);
        QCOMPARE(late.page(0)->remainingTime(), 1);
        clock.advance(500ms);
        QCOMPARE(late.page(0)->remainingTime(), 0);
        QVERIFY(!late.page(0)->counting());
        clock.advance(2s);
        QCOMPARE(late.page(0)->remainingTime(), 0);
        // The count reaching 0 on a page that is already leaving must not cause another move.
        QCOMPARE(late.currentIndex(), 1);
    }

    // The ring turns red between 4 and 3 seconds left out of 15, so both sides of the step are
    // tested.
    void ringColour_data()
    {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("15") << 15 << QColor(0x1E, 0xF9, 0xFF);
        QTest::newRow("4 left") << 4 << QColor(0x1E, 0xF9, 0xFF);
        QTest::newRow("3 left") << 3 << QColor(0xF4, 0x43, 0x36);
        QTest::newRow("0") << 0 << QColor(0xF4, 0x43, 0x36);
    }
    void ringColour()
    {
        QFETCH(int, remaining);
        QFETCH(QColor, colour);
        QCOMPARE(QuestionPageState::ringColorFor(remaining, 15), colour);
        // A live, open page never shows 0, because the tick that reaches it starts again at 15.
        // The row for 0 can therefore be checked on the static function only.
        if (remaining < 1)
            return;
        ManualScheduler clock;
        AnswerResultState quiz;
        quiz.setQuestions(quizFixture());
        // For 3 left this advances 12 s, and the live page must then agree with the static
        // function.
        clock.advance(std::chrono::seconds(15 - remaining));
        QCOMPARE(quiz.page(0)->remainingTime(), remaining);
        QCOMPARE(quiz.page(0)->ringColor(), colour);
    }

    // The next page starts when the move starts, becomes the page shown half way, and the
    // page that left is released when the move ends.
    void pageMove()
    {
        ManualScheduler clock;
        AnswerResultState quiz;
        quiz.setQuestions(quizFixture());
        // The pages exist from the start and are only shown in turn, so both pointers stay good
        // through the move.
        QuestionPageState *first = quiz.page(0), *second = quiz.page(1);
        QVERIFY(first->shown());
        QVERIFY(!second->shown());
        first->answer(1);
        // The end of the right answer's second is the start of the move: position 0, with both
        // pages shown.
        clock.advance(1000ms);
        QVERIFY(quiz.moving());
        QVERIFY(second->shown());
        QCOMPARE(second->remainingTime(), 15);
        QCOMPARE(quiz.pagePosition(), 0.0);
        // 249 of 500 ms is just short of half way, so the index must not have changed; the next
        // single millisecond changes it.
        clock.advance(249ms);
        QCOMPARE(quiz.currentIndex(), 0);
        QVERIFY(quiz.pagePosition() > 0.4 && quiz.pagePosition() < 0.5);
        clock.advance(1ms);
        QCOMPARE(quiz.currentIndex(), 1);
        QCOMPARE(quiz.pagePosition(), 0.5);
        QVERIFY(first->shown());
        // Ends the 500 ms of the move. The second page has been counting all along, so it stands
        // at 500 ms.
        clock.advance(250ms);
        QVERIFY(!quiz.moving());
        QCOMPARE(quiz.pagePosition(), 1.0);
        QVERIFY(!first->shown());
        QVERIFY(!first->counting());
        // A page that left does nothing more, whatever it is told.
        first->answer(1);
        QCOMPARE(quiz.correctCount(), 1);
        QCOMPARE(second->remainingTime(), 15);
        // Brings the second page to 1500 ms, one tick in all. If its countdown had started only at
        // the end of the move, the same number would come at exactly 1000 ms, so the check of 15
        // at the move's start matters too.
        clock.advance(1000ms);
        QCOMPARE(second->remainingTime(), 14);
    }

    // Whichever of the right answer's delayed move and a time-out in its second comes first
    // moves the pages, once: they never go back or move twice.
    void oneMovePerQuestion_data()
    {
        // The tap time decides the order: at 10000 ms the answer's second ends long before the
        // time-out, at 14000 both fall on 15000, and at 14500 and 14999 the time-out comes first,
        // with the answer's own move still due later.
        QTest::addColumn<int>("tapAtMs");
        QTest::newRow("5 s left") << 10000;
        QTest::newRow("1 s left") << 14000;
        QTest::newRow("0.5 s left") << 14500;
        QTest::newRow("just before the time-out") << 14999;
    }
    void oneMovePerQuestion()
    {
        QFETCH(int, tapAtMs);
        ManualScheduler clock;
        AnswerResultState quiz;
        quiz.setQuestions(quizFixture());
        clock.advance(std::chrono::milliseconds(tapAtMs));
        quiz.page(0)->answer(1);
        int moves = 0;
        bool wasMoving = false;
        qreal last = 0;
        // 3000 ms covers the answer's second, the 500 ms move and any late second trigger, yet is
        // too short for the next page to time out.
        for (int t = 0; t < 3000; t += 10) {
            clock.advance(10ms);
            // A position that drops would mean that the pages slide back or that a move started
            // over.
            QVERIFY2(quiz.pagePosition() >= last, qPrintable(QString::number(t)));
            last = quiz.pagePosition();
            // Counts the starts of moves. A second move following without a gap would not be seen
            // here, but the final index of 1 and position of 1.0 rule it out.
            if (quiz.moving() && !wasMoving)
                ++moves;
            wasMoving = quiz.moving();
        }
        QCOMPARE(moves, 1);
        QCOMPARE(quiz.currentIndex(), 1);
        QCOMPARE(last, 1.0);
    }

    // finish comes once, before the summary replaces the pages.
    void finishBeforeSummary()
    {
        ManualScheduler clock;
        AnswerResultState quiz;
        QList<bool> completedAtFinish;
        // Records the state at the moment of the signal; reading it after the clock step could not
        // show which came first.
        connect(&quiz, &AnswerResultState::finish, &quiz, [&] { completedAtFinish << quiz.isCompleted(); });
        quiz.setQuestions(Json::array({quizFixture()[0]}));
        quiz.page(0)->answer(1);
        clock.advance(1000ms);
        QCOMPARE(completedAtFinish, QList<bool>{false});
        QVERIFY(quiz.isCompleted());
        // Long enough for four more time-outs, had a countdown been left running behind the
        // summary.
        clock.advance(60s);
        QCOMPARE(completedAtFinish.size(), 1);
    }

    // A quiz the page takes down on its finish.
    void finishTakesTheQuizDown()
    {
        ManualScheduler clock;
        auto *quiz = new AnswerResultState;
        // The quiz is deleted inside its own signal, so after emitting `finish` it must not touch
        // its members again.
        connect(quiz, &AnswerResultState::finish, quiz, [quiz] { delete quiz; });
        // QPointer becomes null when the object is destroyed, which shows the deletion without
        // reading the dead pointer.
        QPointer<AnswerResultState> watch(quiz);
        quiz->setQuestions(Json::array({quizFixture()[0]}));
        quiz->page(0)->answer(1);
        // The finish comes after 1 s; the other 14 cover the time-out the page would have had, so
        // a timer left behind would call into the deleted quiz.
        clock.advance(15s);
        QVERIFY(!watch);
    }

    void noQuestions_data()
    {
        QTest::addColumn<QByteArray>("data");
        // An object counts as no questions even though it has a member, so the quiz must look at
        // the type and not just the size.
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("not a list") << QByteArray("{\"a\": 1}");
    }
    void noQuestions()
    {
        QFETCH(QByteArray, data);
        Json questions;
        QVERIFY(json::parse(data, questions));
        ManualScheduler clock;
        AnswerResultState quiz;
        QSignalSpy finishes(&quiz, &AnswerResultState::finish);
        QSignalSpy toasts(&ToastModel::instance(), &QAbstractItemModel::rowsInserted);
        quiz.setQuestions(questions);
        // A page started by mistake would time out within this minute and show up in the toast
        // count.
        clock.advance(60s);
        QCOMPARE(quiz.count(), 0);
        QCOMPARE(quiz.pages()->rowCount(), 0);
        // Having no questions is not the same as having answered them all: no summary and no
        // `finish`.
        QVERIFY(!quiz.isCompleted());
        QCOMPARE(finishes.count(), 0);
        QCOMPARE(toasts.count(), 0);
        QCOMPARE(quiz.questionStatuses(), QList<int>());
    }

    // The questions are taken once; a quiz never starts over.
    void questionsTakenOnce()
    {
        ManualScheduler clock;
        AnswerResultState quiz;
        // A null value does not use up the one chance to set the questions, so the real list is
        // still taken afterwards.
        quiz.setQuestions(Json()); // not given yet
        QCOMPARE(quiz.count(), 0);
        quiz.setQuestions(quizFixture());
        quiz.page(0)->answer(1);
        clock.advance(1500ms);
        // This list has one question; a count still at 4 with the index and score kept shows that
        // it was ignored.
        quiz.setQuestions(Json::array({quizFixture()[2]}));
        QCOMPARE(quiz.count(), 4);
        QCOMPARE(quiz.currentIndex(), 1);
        QCOMPARE(quiz.correctCount(), 1);

        // The next activity item's quiz starts at its first question with nothing counted.
        AnswerResultState next;
        // A new activity needs a new object, as the old one takes no second list. The two share
        // the clock but not their counts.
        next.setQuestions(Json::array({quizFixture()[2]}));
        QCOMPARE(next.currentIndex(), 0);
        QCOMPARE(next.correctCount(), 0);
        QCOMPARE(next.page(0)->remainingTime(), 15);
    }

    // A quiz that goes away leaves nothing running: no countdown, no toast.
    void quizGoneStopsEverything()
    {
        ManualScheduler clock;
        QSignalSpy toasts(&ToastModel::instance(), &QAbstractItemModel::rowsInserted);
        {
            AnswerResultState quiz;
            quiz.setQuestions(quizFixture());
            // Option 0 is wrong, and the quiz is destroyed 500 ms later, within that answer's
            // second, so both the countdown and the end of the second are still pending.
            quiz.page(0)->answer(0);
            clock.advance(500ms);
        }
        // The spy was made outside the block, so it would still catch a toast sent after the quiz
        // is gone.
        clock.advance(60s);
        QCOMPARE(toasts.count(), 0);
        QCOMPARE(clock.activeTimers(), 0);
    }

    // The right option's look during its second, the wrong option's shake, all neutral after.
    void optionLooks()
    {
        using namespace std::chrono;
        ManualScheduler clock;
        AnswerResultState quiz;
        quiz.setQuestions(quizFixture());
        QuestionPageState *page = quiz.page(0);
        const QColor neutralFill(255, 255, 255, 26), rightGreen(0x5C, 0xE4, 0x81), wrongRed(0xFF, 0x50, 0x7E);

        // Option 2 is wrong for the first question, and only the tapped option changes its look;
        // the right one is not given away.
        page->answer(2);
        OptionLook wrong = page->optionLook(2);
        QCOMPARE(wrong.fill, QColor(0xFF, 0x50, 0x7E, 58));
        QCOMPARE(wrong.ink, wrongRed);
        QCOMPARE(wrong.border, wrongRed);
        QVERIFY(wrong.shaken);
        QCOMPARE(page->optionLook(1).fill, neutralFill);
        QCOMPARE(page->optionLook(1).border, QColor(Qt::transparent));
        QVERIFY(page->animating());
        // The shake starts at full swing to one side, reaches the other at 100 ms and is back at
        // zero at 150 ms.
        QCOMPARE(page->shakeAngle(), -0.05);
        clock.advance(100ms);
        QCOMPARE(page->shakeAngle(), 0.05);
        clock.advance(50ms);
        // The angle is interpolated in floating point, so it is compared with a tolerance here and
        // not with an exact zero.
        QVERIFY(qAbs(page->shakeAngle()) < 1e-6);
        // Completes the 1000 ms of the wrong answer's second. The page has to be open again before
        // the right tap below is taken.
        clock.advance(850ms);
        QVERIFY(!page->optionLook(2).shaken);
        QCOMPARE(page->optionLook(2).fill, neutralFill);
        QVERIFY(!page->animating());

        page->answer(1);
        const OptionLook right = page->optionLook(1);
        QCOMPARE(right.fill, QColor(0x5C, 0xE4, 0x81, 58));
        QCOMPARE(right.ink, rightGreen);
        QCOMPARE(page->optionLook(2).fill, neutralFill);
        QVERIFY(page->showRightPicture());
        QCOMPARE(page->turn(), 0.0);
        // The picture's turn takes 500 ms and is sampled half way and at its end.
        clock.advance(250ms);
        QVERIFY(page->turn() > 1.0); // past full size on the way
        clock.advance(250ms);
        QCOMPARE(page->turn(), 1.0);
        QVERIFY(!page->animating());
    }

    // Labels go on past "Z" by character code, and a question is right only by its label.
    void labelsAndSolutions_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("solution");
        QTest::addColumn<int>("tapped");
        QTest::addColumn<bool>("right");
        // Labels count on from "A", code 65: option 26 gets 65 + 26 = 91, which is "[".
        QTest::newRow("27th option, \"[\"") << 27 << "[" << 26 << true;
        // The label of option 1 is "B", and the comparison neither ignores case nor trims blanks,
        // so this row and the next stay wrong.
        QTest::newRow("lower-case letter") << 4 << "b" << 1 << false;
        QTest::newRow("blank around the letter") << 4 << " B" << 1 << false;
        QTest::newRow("no solution") << 4 << "" << 0 << false;
    }
    void labelsAndSolutions()
    {
        QFETCH(int, options);
        QFETCH(QString, solution);
        QFETCH(int, tapped);
        QFETCH(bool, right);
        Json list = Json::array();
        for (int i = 0; i < options; ++i)
            list.push_back("选项" + std::to_string(i));
        ManualScheduler clock;
        AnswerResultState quiz;
        // The second question gives a right answer a page to move to; with one question alone the
        // index would be 0 either way.
        quiz.setQuestions(Json::array({question(list, solution.toStdString().c_str()), quizFixture()[1]}));
        // The last option is the one checked, since with 27 options its label is past "Z".
        QCOMPARE(quiz.page(0)->options()->data(quiz.page(0)->options()->index(options - 1),
                                               QuizOptionModel::TextRole),
                 OptionLayoutPlan::label(options - 1) + QStringLiteral(". 选项") +
                     QString::number(options - 1));
        // Each round outlasts an answer's second, so a wrong tap is taken anew every time. When
        // the first tap is right, the other two reach a page that has left and add nothing. The
        // 4500 ms in all stay below a time-out.
        for (int round = 0; round < 3; ++round) { // a question never answered right stays open
            quiz.page(0)->answer(tapped);
            clock.advance(1500ms);
        }
        QCOMPARE(quiz.currentIndex(), right ? 1 : 0);
        QCOMPARE(quiz.correctCount(), right ? 1 : 0);
    }

    // A question the service sent without a stem or options shows empty ones and stays open.
    void malformedQuestion()
    {
        ManualScheduler clock;
        AnswerResultState quiz;
        // The first entry is a bare string and the second has a solution but no inner content.
        // Both still take a place in the count, so the numbering is kept.
        quiz.setQuestions(
            Json::array({Json("题"), Json{{"content", {{"solution", "A"}}}}, quizFixture()[0]}));
        QCOMPARE(quiz.count(), 3);
        QCOMPARE(quiz.page(0)->caption(), QString());
        QCOMPARE(quiz.page(1)->options()->rowCount(), 0);
        // There is no option 0 to tap. The well-formed questions' rules would move the page within
        // 2 s if the tap were taken as right.
        quiz.page(0)->answer(0);
        clock.advance(2s);
        QCOMPARE(quiz.currentIndex(), 0);
    }

    // `number` and `current` count from 1, while the lists hold indexes from 0: question 2 is
    // entry 1. During the quiz the current mark comes before right, and right before wrong; once
    // completed, the lists come before the current mark.
    void indicatorMarks_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QList<int>>("correct");
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<Mark>("mark");
        QTest::newRow("current over right")
            << 2 << 2 << false << QList<int>{1} << QList<int>{} << Mark::CurrentMark;
        QTest::newRow("current over wrong")
            << 2 << 2 << false << QList<int>{} << QList<int>{1} << Mark::CurrentMark;
        // Listed in both, question 1 shows as right. The summary's numbers decide the other way,
        // as numberTones() shows.
        QTest::newRow("right over wrong")
            << 1 << 2 << false << QList<int>{0} << QList<int>{0} << Mark::CorrectMark;
        QTest::newRow("wrong") << 1 << 2 << false << QList<int>{} << QList<int>{0} << Mark::WrongMark;
        QTest::newRow("completed: lists first")
            << 2 << 2 << true << QList<int>{1} << QList<int>{} << Mark::CorrectMark;
        // With no list naming it, the question still falls back to the current mark after the
        // quiz.
        QTest::newRow("completed, in no list")
            << 2 << 2 << true << QList<int>{} << QList<int>{} << Mark::CurrentMark;
        QTest::newRow("not reached") << 3 << 2 << false << QList<int>{0} << QList<int>{1} << Mark::OpenMark;
    }
    void indicatorMarks()
    {
        QFETCH(int, number);
        QFETCH(int, current);
        QFETCH(bool, completed);
        QFETCH(QList<int>, correct);
        QFETCH(QList<int>, errors);
        QTEST(QuestionIndicatorModel::markOf(number, current, completed, correct, errors), "mark");
    }

    // A dash joins a question to the next one, so its colour depends on both: after a right answer
    // it is red if the next is wrong, and otherwise green. After a wrong answer it is red whatever
    // follows.
    void indicatorDashes_data()
    {
        QTest::addColumn<Mark>("mark");
        QTest::addColumn<int>("next");
        QTest::addColumn<QColor>("dash");
        const QColor red(0xFF, 0x47, 0x7F, 179), green(0x84, 0xFF, 0xA5, 179), white(255, 255, 255, 77);
        QTest::newRow("after wrong") << Mark::WrongMark << int(QuestionStatus::correct) << red;
        QTest::newRow("after right, next wrong") << Mark::CorrectMark << int(QuestionStatus::wrong) << red;
        QTest::newRow("after right, next right")
            << Mark::CorrectMark << int(QuestionStatus::correct) << green;
        QTest::newRow("after right, next open")
            << Mark::CorrectMark << int(QuestionStatus::unanswer) << green;
        // A wrong next question does not matter here, as a question without a result always gets
        // the white dash.
        QTest::newRow("after current") << Mark::CurrentMark << int(QuestionStatus::wrong) << white;
        QTest::newRow("after not reached") << Mark::OpenMark << int(QuestionStatus::unanswer) << white;
    }
    void indicatorDashes()
    {
        QFETCH(Mark, mark);
        QFETCH(int, next);
        QTEST(QuestionIndicatorModel::dashAfter(mark, QuestionStatus(next)), "dash");
    }

    // The indicator follows the quiz row by row, without a reset.
    void indicatorFollowsTheQuiz()
    {
        ManualScheduler clock;
        AnswerResultState quiz;
        QuestionIndicatorModel indicator;
        QSignalSpy resets(&indicator, &QAbstractItemModel::modelReset);
        // Copies the quiz's whole state on each change, so the indicator's setters have to cope
        // with values that have not changed. The indicator counts the current question from 1,
        // hence the + 1.
        auto sync = [&] {
            indicator.setTotalQuestions(quiz.count());
            indicator.setCurrentQuestion(quiz.currentIndex() + 1);
            indicator.setQuestionStatuses(quiz.questionStatuses());
            indicator.setIsCompleted(quiz.isCompleted());
            indicator.setCorrectList(quiz.correctQuestion());
            indicator.setErrorList(quiz.wrongQuestion());
        };
        // Connected before setQuestions(), so that the first change fills the rows. The indicator
        // is the context, so the connection ends with it, before the quiz is destroyed.
        connect(&quiz, &AnswerResultState::changed, &indicator, sync);
        quiz.setQuestions(quizFixture());
        auto mark = [&](int row) {
            return Mark(indicator.data(indicator.index(row), QuestionIndicatorModel::MarkRole).toInt());
        };
        auto dash = [&](int row) {
            return indicator.data(indicator.index(row), QuestionIndicatorModel::DashRole).value<QColor>();
        };
        QCOMPARE(indicator.rowCount(), 4);
        QCOMPARE(mark(0), Mark::CurrentMark);
        // The last question has nothing after it to be joined to.
        QVERIFY(!indicator.data(indicator.index(3), QuestionIndicatorModel::HasDashRole).toBool());

        quiz.page(0)->answer(1); // right
        clock.advance(1250ms);   // half way to the next page
        QCOMPARE(mark(0), Mark::CorrectMark);
        QCOMPARE(mark(1), Mark::CurrentMark);
        // The move has 250 ms to go, but the second page is already the one shown and takes the
        // tap.
        quiz.page(1)->answer(2); // wrong: the question stays on screen and keeps its current mark
        QCOMPARE(mark(1), Mark::CurrentMark);
        // Question 1 is right and question 2 now wrong, so the dash between them turns red
        // although the mark of question 2 has not changed yet.
        QCOMPARE(dash(0), QColor(0xFF, 0x47, 0x7F, 179));
        // Lets the wrong answer's second pass; a tap before its end would be dropped.
        clock.advance(1000ms);
        quiz.page(1)->answer(0);
        // Again 1000 ms plus half of the move. Only when the question stops being the current one
        // does its wrong mark show.
        clock.advance(1250ms);
        QCOMPARE(mark(1), Mark::WrongMark);
        QCOMPARE(dash(1), QColor(0xFF, 0x47, 0x7F, 179));
        QCOMPARE(resets.count(), 0);
    }

    // `band` and `summary` are two scales over the same percentage. The rows put the band at red
    // for 60, yellow for 67 and 80, and green for 83, while the summary is red at 55 and green
    // from 60 at the latest.
    void score_data()
    {
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("accuracy");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QColor>("band");
        QTest::addColumn<QColor>("summary");
        const QColor green(0x84, 0xFF, 0xA5), yellow(0xFF, 0xDE, 0x72), red(0xFF, 0x47, 0x7F);
        const QString p90 = "assets/images/lesson/score_90.png", p70 = "assets/images/lesson/score_70.png",
                      p60 = "assets/images/lesson/score_60.png";
        QTest::newRow("3/3") << 3 << 3 << 100 << p90 << green << green;
        // The row where the scales differ most: 60 % is red in one and green in the other.
        QTest::newRow("3/5: green here, red in the review") << 3 << 5 << 60 << p60 << red << green;
        QTest::newRow("4/5") << 4 << 5 << 80 << p70 << yellow << green;
        QTest::newRow("5/6") << 5 << 6 << 83 << p90 << green << green;
        QTest::newRow("0/4") << 0 << 4 << 0 << p60 << red << red;
        // 1 of 8 is 12.5 % and must give 13, so cutting off the fraction is not enough.
        QTest::newRow("1/8: a half goes up") << 1 << 8 << 13 << p60 << red << red;
        QTest::newRow("2/3") << 2 << 3 << 67 << p70 << yellow << green;
        QTest::newRow("11/20: 55") << 11 << 20 << 55 << p60 << red << red;
        // A total of 0 must give 0 % without a division.
        QTest::newRow("no questions") << 0 << 0 << 0 << p60 << red << red;
    }
    void score()
    {
        QFETCH(int, correct);
        QFETCH(int, total);
        const QuizScore s = QuizScore::of(correct, total);
        QTEST(s.accuracy, "accuracy");
        QTEST(s.picture, "picture");
        QTEST(s.color, "band");
        QTEST(s.summaryColor, "summary");
    }

    // The count-up reaches the accuracy after a second, once; later inputs change nothing.
    void summaryCountsUpOnce()
    {
        ManualScheduler clock;
        AnswerCompletedState summary;
        // 4 right of 5 makes the target 80, and index 1 is the one wrong question. The inputs are
        // all in place before keep() is called.
        summary.setTotalQuestions(5);
        summary.setCorrectCount(4);
        summary.setErrorList({1});
        summary.setCorrectList({0, 2, 3, 4});
        summary.keep();
        QCOMPARE(summary.accuracy(), 80);
        // The true accuracy is known at once; only the number shown waits for startCount().
        QCOMPARE(summary.shownAccuracy(), 0);
        summary.startCount();
        clock.advance(500ms);
        // A steady count would stand at 40 after half of the second.
        QVERIFY(summary.shownAccuracy() > 40 && summary.shownAccuracy() < 80); // eased out: ahead of half
        QVERIFY(summary.counting());
        clock.advance(500ms);
        QCOMPARE(summary.shownAccuracy(), 80);
        QVERIFY(!summary.counting());

        // A second start must not run the count again from 0.
        summary.startCount();
        // Taken over, these inputs would give 4 wrong answers and put index 0 among them; the
        // checks below still find 1 wrong and index 0 right.
        summary.setCorrectCount(1);
        summary.setErrorList({0, 1, 2, 3});
        QCOMPARE(summary.shownAccuracy(), 80);
        QCOMPARE(summary.wrongCount(), 1);
        QCOMPARE(summary.numbers()->data(summary.numbers()->index(0), QuestionNumberModel::ToneRole).toInt(),
                 int(Tone::RightTone));
    }

    void numberTones_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<Tone>("tone");
        QTest::newRow("wrong first") << 0 << Tone::WrongTone;
        QTest::newRow("right") << 1 << Tone::RightTone;
        QTest::newRow("in neither list") << 2 << Tone::NoTone;
    }
    void numberTones()
    {
        QFETCH(int, index);
        // The wrong list comes first and the right list second. Index 0 is in both and shows as
        // wrong, the reverse of the indicator's order.
        QTEST(QuestionNumberModel::toneOf(index, {0}, {0, 1}), "tone");
    }

    // The review opens at the tapped question with its chip marked; a chip shows another.
    void review()
    {
        ManualScheduler clock;
        AnswerResultState quiz;
        quiz.setQuestions(quizFixture());
        // Only question 2 is missed, by the tap on option 3 before the right option 0. That leaves
        // 3 right of 4, the 75 % checked below, and index 1 as the only wrong chip.
        play(clock, quiz, {"t1", "+1500", "t3", "+1000", "t0", "+1500", "t2", "+1500", "t3", "+1000"});
        QVERIFY(quiz.isCompleted());
        quiz.openReview(2); // number 3 of the summary
        QVERIFY(quiz.showReview());

        // The review is a state of its own that takes everything from the finished quiz through
        // its setters; keep() follows once they are all given.
        AnswerEveryState review;
        review.setTotalQuestions(quiz.count());
        review.setCorrectCount(quiz.correctCount());
        review.setQuestionsVariant(quiz.questions());
        review.setErrorList(quiz.wrongQuestion());
        review.setCorrectList(quiz.correctQuestion());
        review.setInitialIndex(quiz.reviewIndex());
        review.keep();
        // The index counts from 0 throughout: openReview(2), the current index 2 and chip 2 all
        // mean the third question.
        QCOMPARE(review.currentIndex(), 2);
        QCOMPARE(review.caption(), QString::fromStdString(
                                       quizFixture()[2]["content"]["content"]["caption"].get<std::string>()));
        QCOMPARE(review.answerText(), QStringLiteral("正确答案：C"));
        QCOMPARE(review.scoreText(), QStringLiteral("正确率：75 %"));
        QCOMPARE(review.scorePicture(), QStringLiteral("assets/images/lesson/score_70.png"));
        QCOMPARE(review.rightText(), QStringLiteral("正确：3"));
        QCOMPARE(review.wrongText(), QStringLiteral("错误：1"));
        QuestionNumberModel *chips = review.chips();
        QVERIFY(chips->data(chips->index(2), QuestionNumberModel::CurrentRole).toBool());
        QCOMPARE(chips->data(chips->index(2), QuestionNumberModel::BorderRole).value<QColor>(),
                 QColor(0x84, 0xFF, 0xA5, 128));
        QCOMPARE(chips->data(chips->index(1), QuestionNumberModel::ToneRole).toInt(), int(Tone::WrongTone));
        QCOMPARE(review.options()->rowCount(), 4);
        QCOMPARE(review.options()->data(review.options()->index(1), QuizOptionModel::TextRole).toString(),
                 QStringLiteral("B. 7"));

        // Made after the setup, so that only the changes caused by select() are counted.
        QSignalSpy rows(chips, &QAbstractItemModel::dataChanged);
        review.select(0);
        QCOMPARE(review.currentIndex(), 0);
        QCOMPARE(review.answerText(), QStringLiteral("正确答案：B"));
        QCOMPARE(rows.count(), 2); // the chip it left and the chip it went to
        QVERIFY(!chips->data(chips->index(2), QuestionNumberModel::CurrentRole).toBool());
    }

    void reviewWithoutOptions()
    {
        AnswerEveryState review;
        review.setTotalQuestions(2);
        // The first question has a stem but no options; the second has a null among its options.
        // The null keeps its row and its label and shows an empty text, so the labels after it
        // would not shift.
        review.setQuestions(
            Json::array({Json{{"content", {{"solution", "A"}, {"content", {{"caption", "题干"}}}}}},
                         question(Json::array({"1", nullptr}), "A")}));
        review.keep();
        QCOMPARE(review.caption(), QStringLiteral("题干"));
        QCOMPARE(review.options()->rowCount(), 0);
        QCOMPARE(review.answerText(), QStringLiteral("正确答案：A"));
        // Moving from a question without options to one with two must fill the option list again.
        review.select(1);
        QCOMPARE(review.options()->rowCount(), 2);
        QCOMPARE(review.options()->data(review.options()->index(1), QuizOptionModel::TextRole).toString(),
                 QStringLiteral("B. "));
    }

    // Zero questions: 0 % and no numbers.
    void emptySummaryAndReview()
    {
        // No setter is called at all, so this also covers the states' starting values. No clock is
        // needed, as nothing is counted up.
        AnswerCompletedState summary;
        summary.keep();
        QCOMPARE(summary.accuracy(), 0);
        QCOMPARE(summary.numbers()->rowCount(), 0);
        AnswerEveryState review;
        review.keep();
        QCOMPARE(review.scoreText(), QStringLiteral("正确率：0 %"));
        QCOMPARE(review.chips()->rowCount(), 0);
        QCOMPARE(review.caption(), QString());
    }
};

QTEST_MAIN(TstQuiz)
#include "tst_quiz.moc"
