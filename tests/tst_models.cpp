/*
 * Takes list models through named steps and compares the rows they show at the end, the resets
 * they made and the roles they left undefined. A data row names a model and its steps; the model's
 * factory builds a Subject, a tester and a reset spy are attached to it, and the steps run in
 * order. Models over a holder get their replies from one map that the steps fill before they cause
 * a request. Time for delays passes only when a step moves the manual clock, while replies come in
 * through the event loop.
 */
#include "base/provider_create.h"
#include "components/breakthrough_practice/practice_question_model.h"
#include "components/toast.h"
#include "components/video_components/answer_result_state.h"
#include "components/video_components/question_indicator.h"
#include "components/video_components/question_page_state.h"
#include "components/video_components/quiz_summary.h"
#include "pages/BreakthroughPractice/breakthrough_practice_page_state.h"
#include "pages/earlier/earlier_page_model.h"
#include "pages/earlier/lesson_new_page_state.h"
#include "pages/list_page_state.h"
#include "pages/review_book_page_state.h"
#include "pages/video/exercise_question_model.h"
#include "providers/breakthrough_practice_provider.h"
#include "providers/earlier_chat_model.h"
#include "providers/earlier_question_model.h"
#include "providers/lesson_catalog_model.h"
#include "providers/lesson_chat_model.h"
#include "providers/lesson_follow_up_model.h"
#include "providers/lesson_provider.h"
#include "tests/support/world.h"
#include "utils/agent.h"
#include "utils/serial_calls.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A list model over a small fixture, with the steps its page takes it through by name. Every
// step starts from what the steps before it left.
struct Subject
{
    // Declared first and so destroyed last, after the steps that point into it. Null for the
    // toasts, whose model is not the Subject's to delete.
    std::unique_ptr<QObject> owner; // the model, or what owns it
    // Not owned through this pointer. It may be null when a factory finds no model to test, and
    // the test checks for that before it attaches anything.
    QAbstractItemModel *model = nullptr;
    int shownRole = 0;  // the role whose values the rows are compared by
    QList<int> untyped; // roles the views take as `var`, which may be undefined
    // Keyed by the names the data rows use. The functions capture the objects on the heap and not
    // the Subject, so a Subject can be returned by value, but none may run once the owner is gone.
    std::map<QString, std::function<void()>> steps;
};

// Fixtures are written as JSON text so that a step can also hand over null, an object or mixed
// values where a model expects an array of rows.
Json rowsOf(const char *text)
{
    return Json::parse(text);
}

Subject questionNumbers()
{
    auto *m = new QuestionNumberModel;
    Subject s{std::unique_ptr<QObject>(m), m, QuestionNumberModel::ToneRole, {}, {}};
    // The arguments are the number of rows, the wrong indexes and the right indexes. With 3, {1},
    // {0}, row 0 is right, row 1 wrong and row 2 unanswered, which reads 1|2|0.
    s.steps["fill"] = [m] { m->fill(3, {1}, {0}); };
    s.steps["grow"] = [m] { m->fill(5, {1, 4}, {0}); };
    s.steps["shrink"] = [m] { m->fill(2, {}, {0, 1}); };
    s.steps["empty"] = [m] { m->fill(0, {}, {}); };
    // Moving the current question leaves the tones alone. Index 2 is the last of three rows, so a
    // shrink to two rows after this step leaves the current index past the end.
    s.steps["change"] = [m] { m->setCurrent(2); };
    s.steps["move"] = [m] { m->setCurrent(0); };
    return s;
}

Subject questionIndicator()
{
    auto *m = new QuestionIndicatorModel;
    Subject s{std::unique_ptr<QObject>(m), m, QuestionIndicatorModel::MarkRole, {}, {}};
    s.steps["fill"] = [m] {
        m->setTotalQuestions(3);
        // The current question counts from 1, unlike the rows: 1 marks row 0 as current, giving
        // 0|3|3.
        m->setCurrentQuestion(1);
    };
    s.steps["grow"] = [m] { m->setTotalQuestions(5); };
    s.steps["shrink"] = [m] { m->setTotalQuestions(2); };
    s.steps["empty"] = [m] { m->setTotalQuestions(0); };
    s.steps["change"] = [m] {
        // This list counts from 0, so it marks the first row right, while the 2 on the next line
        // makes the second row current: 1|0|3.
        m->setCorrectList({0});
        m->setCurrentQuestion(2);
    };
    return s;
}

// The model is created with a plain object as its owner, and the Subject keeps that object and not
// the model itself.
Subject quizPages()
{
    auto *owner = new QObject;
    auto *m = new QuizPageModel(owner);
    Subject s{std::unique_ptr<QObject>(owner), m, QuizPageModel::PageRole, {}, {}};
    s.steps["fill"] = [m] { m->fill({nullptr, nullptr}); };
    // fill adds to the pages already there and does not replace them: the two null pages of the
    // first step and this one give three rows. For the same reason an empty list in the next step
    // leaves the two rows standing.
    s.steps["grow"] = [m] { m->fill({nullptr}); };
    s.steps["nothing"] = [m] { m->fill({}); };
    return s;
}

Subject quizOptions()
{
    auto *m = new QuizOptionModel(nullptr);
    Subject s{std::unique_ptr<QObject>(m), m, QuizOptionModel::TextRole, {}, {}};
    // The model puts a letter before each text by its row, so "1", "2", "3" read A. 1|B. 2|C. 3.
    s.steps["fill"] = [m] { m->setOptions({"1", "2", "3"}); };
    s.steps["grow"] = [m] { m->setOptions({"1", "2", "3", "4"}); };
    s.steps["shrink"] = [m] { m->setOptions({"1"}); };
    s.steps["empty"] = [m] { m->setOptions({}); };
    // The count stays at three and only the middle text differs, so this has to come out as
    // changed data in a kept row, with no reset.
    s.steps["change"] = [m] { m->setOptions({"1", "9", "3"}); };
    // Signals a change of looks without new options. The texts must read the same after it, and
    // the tester sees the signal.
    s.steps["looks"] = [m] { m->looksChanged(); };
    return s;
}

// The process-wide toasts; the test's clock ends them.
Subject toasts()
{
    // This instance outlives the Subject, so no owner is set and the model is still there when the
    // Subject goes.
    ToastModel *m = &ToastModel::instance();
    Subject s{nullptr, m, ToastModel::MessageRole, {}, {}};
    s.steps["fill"] = [m] {
        m->add("a", 1000, 0, 100, false);
        m->add("b", 3000, 0, 100, false);
    };
    s.steps["grow"] = [m] { m->add("c", 2000, 0, 100, true); };
    // 1500 ms is past the 1000 of a, but short of the 2000 of c and the 3000 of b. The row in the
    // middle of its life stays and the first one goes, leaving b|c.
    s.steps["shrink"] = [] { static_cast<ManualScheduler &>(Scheduler::instance()).advance(1500ms); };
    // Longer than the longest of the three times, 3000 ms, so no toast is left whichever steps
    // came before.
    s.steps["expire"] = [] { static_cast<ManualScheduler &>(Scheduler::instance()).advance(5000ms); };
    // Clearing counts as one model reset, the only one among these steps. The data row that uses
    // it then adds c and lets 5000 ms pass, so the moments at which a and b would have ended go by
    // with their rows already gone.
    s.steps["reset"] = [m] { m->clear(); };
    return s;
}

Subject followUps()
{
    auto *m = new LessonFollowUpModel;
    Subject s{std::unique_ptr<QObject>(m), m, LessonFollowUpModel::TextRole, {}, {}};
    s.steps["fill"] = [m] { m->refresh(rowsOf(R"(["为什么", "怎么算"])")); };
    // The 7 is not a string. Its row is kept with an empty text, so the shown rows end in a bare
    // separator.
    s.steps["grow"] = [m] { m->refresh(rowsOf(R"(["为什么", "怎么算", 7])")); };
    s.steps["shrink"] = [m] { m->refresh(rowsOf(R"(["为什么"])")); };
    // null in place of a list means no follow-ups. In spite of the step's name the rows are
    // removed, not reset: the data row expects no modelReset.
    s.steps["reset"] = [m] { m->refresh(rowsOf("null")); };
    s.steps["change"] = [m] { m->refresh(rowsOf(R"(["为什么", "再讲一遍"])")); };
    return s;
}

// The conversation as the lesson holder keeps it: a question appended, its answer streamed
// into the last row, the whole cleared.
Subject lessonChat()
{
    // Each refresh hands over the whole conversation and not just what is new, so the model itself
    // has to find which rows were added, changed or removed.
    auto *m = new LessonChatModel;
    Subject s{std::unique_ptr<QObject>(m), m, LessonChatModel::AnswerRole, {}, {}};
    s.steps["fill"] = [m] { m->refresh(rowsOf(R"([{"question": "q1", "answer": "a1"}])")); };
    // The second question comes with an empty answer, as before the first piece of its answer
    // arrives. It already has a row, so the answers read a1 and then nothing.
    s.steps["append"] = [m] {
        m->refresh(rowsOf(R"([{"question": "q1", "answer": "a1"}, {"question": "q2", "answer": ""}])"));
    };
    // Two refreshes in a row make the last answer longer, first a, then ab. The number of rows
    // stays at two, and no reset is allowed for it.
    s.steps["stream"] = [m] {
        m->refresh(rowsOf(R"([{"question": "q1", "answer": "a1"}, {"question": "q2", "answer": "a"}])"));
        m->refresh(rowsOf(R"([{"question": "q1", "answer": "a1"}, {"question": "q2", "answer": "ab"}])"));
    };
    // Only the interrupted flag differs from the end of the stream. The answer role cannot show
    // that, so the expected text stays a1|ab and the step serves to run the change past the
    // tester.
    s.steps["break"] = [m] {
        m->refresh(rowsOf(
            R"([{"question": "q1", "answer": "a1"}, {"question": "q2", "answer": "ab", "interrupted": true}])"));
    };
    s.steps["clear"] = [m] { m->refresh(Json::array()); };
    return s;
}

// A question and its answer are separate rows here, so one finished exchange gives two rows, of
// kinds 0|1.
Subject earlierChat()
{
    auto *m = new EarlierChatModel;
    Subject s{std::unique_ptr<QObject>(m), m, EarlierChatModel::KindRole, {}, {}};
    s.steps["fill"] = [m] { m->refresh({"q1"}, {"a1"}); };
    // The second question has no answer yet. Its answer row is there all the same, as kind 2,
    // waiting: 0|1|0|2.
    s.steps["append"] = [m] { m->refresh({"q1", "q2"}, {"a1"}); };
    s.steps["stream"] = [m] {
        // The first piece of the answer turns the waiting row into an answer row, 2 to 1, without
        // adding a row; the next piece only makes it longer.
        m->refresh({"q1", "q2"}, {"a1", "b"});
        m->refresh({"q1", "q2"}, {"a1", "bc"});
    };
    // More answers than questions: the extra ones are not shown.
    s.steps["extra"] = [m] { m->refresh({"q1"}, {"a1", "a2"}); };
    s.steps["clear"] = [m] { m->refresh({}, {}); };
    return s;
}

// Chapters and items share one flat list. The second argument of refresh gives, for each chapter,
// the index of its first item: {0, 2} puts i0 and i1 under c0 and i2 under c1, so the rows are c0,
// i0, i1, c1, i2.
Subject catalog()
{
    auto *m = new LessonCatalogModel;
    Subject s{std::unique_ptr<QObject>(m), m, LessonCatalogModel::ShownRole, {}, {}};
    const Json items = rowsOf(R"([{"name": "i0"}, {"name": "i1", "is_exercise": true}, {"name": "i2"}])");
    // No chapter is selected, so just the two chapter rows are shown: true|false|false|true|false.
    // The hidden items are still rows of the model.
    s.steps["fill"] = [m, items] {
        m->refresh(rowsOf(R"([{"name": "c0"}, {"name": "c1"}])"), {0, 2}, items);
    };
    // Selecting c0 shows i0 but not i1, which is an exercise and stays hidden in an open chapter
    // too. The row count does not change, only what is shown.
    s.steps["open"] = [m, items] {
        m->refresh(rowsOf(R"([{"name": "c0", "selected": true}, {"name": "c1"}])"), {0, 2}, items);
    };
    // With one chapter left, starting at item 0, all three items fall under it. It is no longer
    // selected either, so four rows read true|false|false|false.
    s.steps["shrink"] = [m, items] { m->refresh(rowsOf(R"([{"name": "c0"}])"), {0}, items); };
    s.steps["clear"] = [m] { m->refresh(Json::array(), {}, Json::array()); };
    return s;
}

// Status 1 is marked right; status 2 and a question with no status are not, so both show false.
Subject exerciseQuestions()
{
    auto *m = new ExerciseQuestionModel;
    Subject s{std::unique_ptr<QObject>(m), m, ExerciseQuestionModel::RightMarkedRole, {}, {}};
    s.steps["fill"] = [m] { m->setQuestions(rowsOf(R"([{"status": 1}, {"status": 2}])")); };
    s.steps["grow"] = [m] { m->setQuestions(rowsOf(R"([{"status": 1}, {"status": 2}, {}])")); };
    s.steps["shrink"] = [m] { m->setQuestions(rowsOf(R"([{"status": 1}])")); };
    // An object in place of a list gives no rows, and they go by removal, since no modelReset is
    // expected.
    s.steps["reset"] = [m] { m->setQuestions(rowsOf("{}")); };
    s.steps["change"] = [m] { m->setQuestions(rowsOf(R"([{"status": 2}, {"status": 2}])")); };
    // Rows of another form draw empty.
    s.steps["odd"] = [m] { m->setQuestions(rowsOf(R"([3, null, "x"])")); };
    return s;
}

// The shown value is the number of questions in a lesson. A lesson without a question list counts
// 0, and one without a name still gets its row, so the grown list reads 1|0|2.
Subject reviewLessons()
{
    auto *m = new ReviewLessonModel;
    Subject s{std::unique_ptr<QObject>(m), m, ReviewLessonModel::CountRole, {}, {}};
    s.steps["fill"] = [m] { m->refresh(rowsOf(R"([{"name": "a", "questions": [1]}, {"name": "b"}])")); };
    s.steps["grow"] = [m] {
        m->refresh(rowsOf(R"([{"name": "a", "questions": [1]}, {"name": "b"}, {"questions": [1, 2]}])"));
    };
    s.steps["shrink"] = [m] { m->refresh(rowsOf(R"([{"name": "a", "questions": [1]}])")); };
    s.steps["reset"] = [m] { m->refresh(Json::array()); };
    s.steps["change"] = [m] {
        m->refresh(rowsOf(R"([{"name": "a", "questions": [1, 2, 3]}, {"name": "b"}])"));
    };
    return s;
}

// The answer card takes the first row, ahead of the questions, so n questions make n + 1 rows: two
// levels give true|false|false.
Subject reviewCards()
{
    auto *m = new ReviewCardModel;
    Subject s{std::unique_ptr<QObject>(m), m, ReviewCardModel::IsAnswerCardRole, {}, {}};
    // The first label is also the key set in the reason map of the change step, so that step
    // selects a reason the cards know.
    const QStringList labels{"粗心", "不会"};
    s.steps["fill"] = [m, labels] { m->refresh(rowsOf(R"([{"level": 1}, {"level": 2}])"), labels); };
    s.steps["grow"] = [m, labels] {
        m->refresh(rowsOf(R"([{"level": 1}, {"level": 2}, {"level": 3}])"), labels);
    };
    s.steps["shrink"] = [m, labels] { m->refresh(rowsOf(R"([{"level": 1}])"), labels); };
    // With no questions the answer card goes too. The model ends empty and not with one lone card.
    s.steps["reset"] = [m, labels] { m->refresh(Json::array(), labels); };
    // The reason chosen on the second question does not touch the shown role. The rows must read
    // as after the fill, while the tester watches the signals of the change.
    s.steps["change"] = [m, labels] {
        m->refresh(rowsOf(R"([{"level": 1}, {"level": 2, "isSelectReasonMap": {"粗心": true}}])"), labels);
    };
    return s;
}

// Each text is the row's number, counted from 1, followed by the solution. A question without a
// solution keeps its number alone, so {} in the third place reads as 3 and the mark after it.
Subject reviewAnswers()
{
    auto *m = new ReviewAnswerModel;
    Subject s{std::unique_ptr<QObject>(m), m, ReviewAnswerModel::TextRole, {}, {}};
    const Json questions = rowsOf(R"([{"solution": "A"}, {"solution": "B"}])");
    s.steps["fill"] = [m, questions] { m->refresh(questions, true); };
    s.steps["grow"] = [m] { m->refresh(rowsOf(R"([{"solution": "A"}, {"solution": "B"}, {}])"), true); };
    // The second argument turns the list on or off. Off, there are no rows even though the
    // questions are still passed in.
    s.steps["off"] = [m, questions] { m->refresh(questions, false); };
    s.steps["change"] = [m] { m->refresh(rowsOf(R"([{"solution": "A"}, {"solution": "C"}])"), true); };
    return s;
}

// What the fake service answers to each function, set by the steps.
std::map<QString, Json> served;

// The cast is unchecked and relies on a ManualScheduler being the scheduler in place, so this may
// be called only while the test's own scheduler is installed.
ManualScheduler &clock()
{
    return static_cast<ManualScheduler &>(Scheduler::instance());
}

// The course list: its page state over a holder fed by the fake service.
struct ListWorld : QObject
{
    // Declared before the page state, so it is destroyed after it: the state is given a bare
    // pointer to this holder.
    std::unique_ptr<ListProvider> holder;
    std::unique_ptr<ListPageState> state;

    quint64 heard = 0; // the data the page last heard of, once the holder stopped loading

    ListWorld() : holder(std::make_unique<ListProvider>(20, 2)), state(std::make_unique<ListPageState>())
    {
        state->setProvider(holder.get());
        // Notifications that come while the holder is still loading are passed over. A rise in
        // heard therefore means newer data with no load running, and that is what the waits below
        // look for.
        connect(holder.get(), &Provider::changed, this, [this] {
            if (!holder->loading())
                heard = holder->dataSerial();
        });
        state->setSectionId(20);
        state->setIsShowInfo(true);
        state->setSubject(QStringLiteral("初中数学"));
    }

    // Lesson k gets id 21 + k and name L(k + 1), so three lessons read L1|L2|L3. The version,
    // grade, term and type lists each feed one filter row.
    static Json data(int lessons, bool withTerms = true)
    {
        Json d = Json::parse(R"({
            "versions": [{"id": 101, "name": "人教版"}, {"id": 103, "name": "苏科版"}],
            "grades": [{"id": 7, "name": "七年级"}],
            "terms": [{"id": 1, "name": "上学期"}],
            "types": [{"id": 1, "name": "同步班"}],
            "version_id": 101, "grade_id": 7, "term_id": 1, "type_id": 1, "textbook": "七年级上册"
        })");
        // Without its list the term filter has no row, which leaves three filter rows of the four.
        if (!withTerms)
            d.erase("terms");
        Json list = Json::array();
        for (int k = 0; k < lessons; ++k)
            list.push_back({{"id", 21 + k},
                            {"no", "第" + std::to_string(k + 1) + "讲"},
                            {"name", "L" + std::to_string(k + 1)},
                            {"status", 1}});
        d["lessons"] = list;
        return d;
    }
    // Loads `data` the way the page's first fetch does (`first`) or a later one.
    void load(const Json &data, bool first = false)
    {
        // Set before anything is asked, as the reply is read from the map when the request
        // arrives.
        served["lessonList"] = data;
        // Taken before the request, so data that arrives during the call below also counts as new.
        const quint64 serial = heard;
        // The first fetch waits on the scheduler for initDelay, so moving the clock sets it off.
        // Later loads ask the holder directly.
        if (first)
            clock().advance(ListProvider::initDelay);
        else
            holder->fetchData();
        // On a timeout this returns from load alone, not from the test. The test body looks for a
        // failure after each step and stops there.
        QVERIFY(QTest::qWaitFor([&] { return heard > serial; }, 5000));
    }
};

// Shared by the lessons and the filters, which are two models of one page state: each step changes
// both, and the Subject decides which of them is watched.
void listSteps(Subject &s, ListWorld *w)
{
    s.steps["fill"] = [w] { w->load(ListWorld::data(3), true); };
    s.steps["grow"] = [w] { w->load(ListWorld::data(5)); };
    s.steps["shrink"] = [w] { w->load(ListWorld::data(1, false)); };
    // A reply without any of its fields must empty the lessons and the filter rows alike.
    s.steps["empty"] = [w] { w->load(Json::object()); };
    // Tapping print on the second lesson changes neither names nor order, so the lessons still
    // read L1|L2|L3.
    s.steps["change"] = [w] { w->state->printButtonTapped(1); };
    s.steps["chip"] = [w] {
        // The tap makes its own request, so this waits as load does. The reply served is still the
        // one from the fill, and the lessons come back the same. The filters count three resets by
        // then: the fill, the tap and the reply.
        const quint64 serial = w->heard;
        w->state->chipTapped(QStringLiteral("versions"), 1);
        QVERIFY(QTest::qWaitFor([&] { return w->heard > serial; }, 5000));
    };
}

// The lesson model belongs to the page state inside the world, so the Subject has to own the whole
// world to keep it alive.
Subject lessonList()
{
    auto *w = new ListWorld;
    Subject s{std::unique_ptr<QObject>(w), w->state->lessons(), LessonListModel::NameRole, {}, {}};
    listSteps(s, w);
    return s;
}

Subject listFilters()
{
    auto *w = new ListWorld;
    Subject s{std::unique_ptr<QObject>(w), w->state->filters(), ListFilterModel::LabelRole, {}, {}};
    listSteps(s, w);
    return s;
}

// The chips of the first filter row, once the list has loaded (no model when it made none).
Subject listChips()
{
    auto *w = new ListWorld;
    // Loaded here and not in a step, because the chip model is reached through a filter row and
    // those rows exist only after a load.
    w->load(ListWorld::data(3), true);
    auto *filters = w->state->filters();
    // Row 0 is the version filter. If its role holds no chip model this gives null, and the test
    // stops at its check of the model.
    auto *chips = filters->data(filters->index(0), ListFilterModel::ChipsRole).value<ListChipModel *>();
    Subject s{std::unique_ptr<QObject>(w), chips, ListChipModel::NameRole, {}, {}};
    // Nothing is left to do, but the data row needs a step to name. The tester and the spy thus
    // meet a model that is already filled.
    s.steps["fill"] = [] {};
    return s;
}

// The answer page's questions over the practice holder.
Json practice(int count)
{
    // Made an array from the start, so that a count of 0 sends an empty list and not null. The
    // reset step depends on that.
    Json questions = Json::array();
    for (int k = 0; k < count; ++k) {
        questions.push_back(
            {{"question_id", std::to_string(901 + k)},
             {"content", {{"type", "填空题"}, {"solution", "x"}, {"content", {{"caption", "c"}}}}}});
    }
    return {{"questions", questions}, {"stat", {{"score", 0}, {"rights", 0}, {"wrongs", 0}, {"time", 0}}}};
}

// The model is given no data by hand. It follows the shared practice holder, so the steps act on
// that holder and the rows have to follow.
Subject practiceQuestions()
{
    auto *m = new PracticeQuestionModel;
    Subject s{std::unique_ptr<QObject>(m), m, PracticeQuestionModel::SolutionOpenRole, {}, {}};
    auto load = [](int count) {
        served["exerciseAnswer"] = practice(count);
        QSignalSpy told(ProviderCreate::get<BreakthroughPracticeProvider>(), &Provider::changed);
        ProviderCreate::get<BreakthroughPracticeProvider>()->getPracticeList(5, 2);
        // wait counts only signals that come after it is called, so the holder has to tell of the
        // loaded practice from the event loop.
        QVERIFY(told.wait(5000));
    };
    s.steps["fill"] = [load] { load(3); };
    s.steps["grow"] = [load] { load(4); };
    s.steps["shrink"] = [load] { load(1); };
    // Leaving the answer page empties the practice without telling anyone (the page is gone);
    // the next visit's load shows it empty.
    s.steps["reset"] = [load] {
        ProviderCreate::get<BreakthroughPracticeProvider>()->resetPracticeData();
        load(0);
    };
    s.steps["change"] = [m] {
        m->toggleSolution(1);
        // No event loop runs between this step and the checks, so whatever the toggle posted has
        // to be delivered here for the rows to show it.
        QCoreApplication::sendPostedEvents();
    };
    return s;
}

// The practice page over the practice holder: an overview of `lessons` lessons, the standard
// practice and `practices` personal ones.
struct PracticeWorld : QObject
{
    std::unique_ptr<BreakthroughPracticePageState> page = std::make_unique<BreakthroughPracticePageState>();

    // Four states, as many as the longest overview the steps serve, with the third one differing
    // from the rest.
    PracticeWorld()
    {
        page->setTextbookId(7);
        page->setLessonsStatus(
            Json::parse(R"([{"status": 1}, {"status": 1}, {"status": 0}, {"status": 1}])"));
    }

    // Lessons get the ids 11, 12, 13 and on, and lessonId says which is chosen: the default 11
    // chooses the first row, 12 the second.
    static Json overview(int lessons, int practices, qint64 lessonId = 11)
    {
        Json o = Json::object();
        // The first push_back creates the list, so an overview of no lessons would have no such
        // key. The personal practices below are set to an empty list first, since the shrink step
        // asks for none of them.
        for (int k = 0; k < lessons; ++k)
            o["lessons"].push_back({{"id", 11 + k}, {"name", "L" + std::to_string(k + 1)}});
        // Sent with every overview, and shown as the first card, so the cards never number fewer
        // than one after a load.
        o["standard"] = {{"amount", 12}, {"score", 92}, {"rights", 11}, {"wrongs", 1}, {"url", "s.pdf"}};
        o["questions"] = Json::array();
        for (int k = 0; k < practices; ++k) {
            o["questions"].push_back({{"id", 701 + k},
                                      {"title", "P" + std::to_string(k + 1)},
                                      {"amount", 3},
                                      {"create_time", "2026-03-02 09:00:00"},
                                      {"finish_time", ""},
                                      {"stat", {{"score", 0}, {"rights", 0}, {"wrongs", 0}}},
                                      {"url", ""}});
        }
        o["lesson_id"] = lessonId;
        return o;
    }
    // Asks for the overview and waits until the page has heard of it.
    void load(const Json &reply, const std::function<void()> &ask)
    {
        // ask has to start the request before it returns. Otherwise the holder is idle and nothing
        // is in flight, and the wait below ends at once with the old rows.
        served["exclusiveExerciseList"] = reply;
        auto *holder = page->holder();
        QSignalSpy asked(holder, &Provider::changed);
        ask();
        // Both conditions are needed together: the request must have left the queue and the holder
        // must have finished with the reply.
        QVERIFY(QTest::qWaitFor(
            [&] { return !holder->isLoading() && !Agent::instance().isInFlight("exclusiveExerciseList"); },
            5000));
        QCoreApplication::sendPostedEvents();
    }
};

// One set of steps for two models of the page. An overview of 3 lessons and 2 practices gives
// three lesson rows, and three cards counting the standard one.
void practiceSteps(Subject &s, PracticeWorld *w)
{
    auto *page = w->page.get();
    s.steps["fill"] = [w, page] {
        w->load(PracticeWorld::overview(3, 2), [page] { page->getBreakthroughList(true); });
    };
    s.steps["grow"] = [w, page] {
        w->load(PracticeWorld::overview(4, 3), [page] { page->getBreakthroughList(false); });
    };
    s.steps["shrink"] = [w, page] {
        w->load(PracticeWorld::overview(1, 0), [page] { page->getBreakthroughList(false); });
    };
    // The tap on row 1 asks for the second lesson, and the reply names id 12 to match, with a
    // single practice. The choice moves to false|true|false and the cards shrink to the standard
    // one and P1.
    s.steps["change"] = [w, page] {
        w->load(PracticeWorld::overview(3, 1, 12), [page] { page->lessonTapped(1); });
    };
    // Empties the holder without a request, so there is no reply to wait for, only the posted
    // notification to deliver.
    s.steps["reset"] = [page] {
        page->holder()->resetData();
        QCoreApplication::sendPostedEvents();
    };
}

Subject practiceLessons()
{
    auto *w = new PracticeWorld;
    Subject s{std::unique_ptr<QObject>(w), w->page->lessons(), PracticeLessonModel::ChosenRole, {}, {}};
    practiceSteps(s, w);
    return s;
}

// The same world and steps as for the lessons, with the cards watched by their titles.
Subject practiceCards()
{
    auto *w = new PracticeWorld;
    Subject s{std::unique_ptr<QObject>(w), w->page->cards(), PracticeCardModel::TitleRole, {}, {}};
    practiceSteps(s, w);
    return s;
}

// An earlier lesson of one chapter: a video, an exercise of `questions` questions (the first
// marked right by the service) and an activity of one.
Json earlierLesson(int questions, int items = 3)
{
    Json exercise = Json::array();
    for (int k = 0; k < questions; ++k)
        exercise.push_back(
            {{"question_id", std::to_string(7001 + k)},
             {"content", {{"type", "填空题"}, {"solution", "x"}, {"content", {{"caption", "c"}}}}}});
    // The check matters for a count of 0: indexing an empty JSON array for writing would add an
    // element to it.
    if (questions > 0)
        exercise[0]["status"] = 1;
    Json lesson =
        Json::parse(R"({"id": 35, "name": "勾股定理", "list": [{"id": 10, "name": "一、新知", "knowledges": [
        {"id": 801, "name": "引入", "type": "video", "data": {"src": "a.mp4"}},
        {"id": 802, "name": "变式训练", "type": "exercise"},
        {"id": 804, "name": "课后小测", "type": "activity", "data": [{"question_id": "7101"}]}]}]})");
    // A reference into the lesson, so the changes below end up in what is returned.
    Json &knowledges = lesson["list"][0]["knowledges"];
    // Done before the list is cut, as the exercise is the second item and is gone when just one
    // item is asked for.
    knowledges[1]["data"] = exercise;
    // The text above has three items. Asking for 5 adds two videos, with ids 810 + 3 = 813 and 810
    // + 4 = 814, so the new ids differ from each other and from 801, 802 and 804.
    while (int(knowledges.size()) < items)
        knowledges.push_back({{"id", 810 + knowledges.size()},
                              {"name", "小结"},
                              {"type", "video"},
                              {"data", {{"src", "b.mp4"}}}});
    // Cuts from index items to the end: 1 leaves the first video, while 3 or more starts at the
    // end and removes nothing. qMin keeps the iterator within the list.
    knowledges.erase(knowledges.begin() + qMin(items, int(knowledges.size())), knowledges.end());
    return lesson;
}

// Loads the earlier lesson as a page does and lets the holder's notification out.
void loadEarlier(QObject *context, int questions)
{
    served["lessonGet"] = earlierLesson(questions);
    ProviderCreate::get<LessonProvider>()->getLessonList(35, context, [](const Json &) {});
    // Has to come before the wait. The manual clock stands still while the event loop runs, so a
    // load held back by loadDelay would not go out during the wait.
    clock().advance(LessonProvider::loadDelay);
    QVERIFY(QTest::qWaitFor([] { return SerialCalls::instance().pending(QStringLiteral("lessonGet")) == 0; },
                            5000));
    QCoreApplication::sendPostedEvents();
}

// The rows are the questions of one item of the lesson, picked by its index: 0 is the video, 1 the
// exercise, 2 the activity.
Subject earlierQuestions()
{
    auto *m = new EarlierQuestionModel;
    Subject s{std::unique_ptr<QObject>(m), m, EarlierQuestionModel::SolutionOpenRole, {}, {}};
    s.steps["fill"] = [m] {
        loadEarlier(m, 2);
        m->setItemIndex(1);
    };
    // Loads again with the same item chosen, so the model has to take in a third question without
    // being told its index anew.
    s.steps["grow"] = [m] { loadEarlier(m, 3); };
    // No load here. The activity has one question, so moving to it from the exercise takes two
    // rows to one.
    s.steps["shrink"] = [m] { m->setItemIndex(2); };
    // The video has no questions, so the model must end with no rows.
    s.steps["empty"] = [m] { m->setItemIndex(0); };
    s.steps["change"] = [] {
        // Both arguments count from 0: the second question of the exercise, which is the item
        // chosen by the fill. The rows read false|true.
        ProviderCreate::get<LessonProvider>()->toggleSolution(1, 1);
        QCoreApplication::sendPostedEvents();
    };
    return s;
}

// An earlier lesson page with its page view, over the earlier lesson holder.
struct EarlierPageWorld : QObject
{
    std::unique_ptr<LessonNewPageState> page = std::make_unique<LessonNewPageState>();

    EarlierPageWorld()
    {
        page->setLessonId(35);
        // The page is told that a view is attached, though the test has none; the connection below
        // answers in the view's place.
        page->setPageViewAttached(true);
        // Each move the page asks for is reported back at once as made, as if the view had already
        // turned to that page.
        connect(page.get(), &EarlierPageState::moveRequested, page.get(),
                [p = page.get()](int index) { p->pageReported(index); });
    }
    // Serves `lesson` to the load `ask` starts and waits until the page has it.
    void load(const Json &lesson, const std::function<void()> &ask)
    {
        served["lessonGet"] = lesson;
        ask();
        // Before the clock moves, so that a load started by a posted event already has its delay
        // running when the time passes.
        QCoreApplication::sendPostedEvents();
        clock().advance(LessonProvider::loadDelay);
        QVERIFY(QTest::qWaitFor(
            [] { return SerialCalls::instance().pending(QStringLiteral("lessonGet")) == 0; }, 5000));
        // Once more after the reply, since the page learns of the new lesson through what the
        // holder posted.
        QCoreApplication::sendPostedEvents();
    }
};

Subject earlierPages()
{
    auto *w = new EarlierPageWorld;
    auto *page = w->page.get();
    // The questions role is listed as untyped because an item such as a video has none and may
    // leave it undefined. The other roles still have to hold a value in every row.
    Subject s{std::unique_ptr<QObject>(w),
              page->pages(),
              EarlierPageModel::AnswerModeRole,
              {EarlierPageModel::QuestionsRole},
              {}};
    s.steps["fill"] = [w, page] { w->load(earlierLesson(2), [page] { page->start(); }); };
    // Each item of the lesson is a page, so five items give five rows. retry loads the lesson
    // again on the same page state, and the rows must grow without a reset.
    s.steps["grow"] = [w, page] { w->load(earlierLesson(2, 5), [page] { page->retry(); }); };
    s.steps["shrink"] = [w, page] { w->load(earlierLesson(2, 1), [page] { page->retry(); }); };
    // Turns on the answers of the exercise alone, item 1 of three: false|true|false.
    s.steps["change"] = [] {
        ProviderCreate::get<LessonProvider>()->showAnswers(1);
        QCoreApplication::sendPostedEvents();
    };
    return s;
}

// Maps names to factories and not to finished subjects. A factory may load data while it builds,
// as the one for the chips does, so it can run only after init has set up the service, and each
// data row gets a subject of its own.
const std::map<QString, std::function<Subject()>> &subjects()
{
    static const std::map<QString, std::function<Subject()>> all{
        {"QuestionNumberModel", questionNumbers},
        {"QuestionIndicatorModel", questionIndicator},
        {"QuizPageModel", quizPages},
        {"QuizOptionModel", quizOptions},
        {"ToastModel", toasts},
        {"LessonFollowUpModel", followUps},
        {"LessonChatModel", lessonChat},
        {"EarlierChatModel", earlierChat},
        {"LessonCatalogModel", catalog},
        {"ExerciseQuestionModel", exerciseQuestions},
        {"ReviewLessonModel", reviewLessons},
        {"ReviewCardModel", reviewCards},
        {"ReviewAnswerModel", reviewAnswers},
        {"LessonListModel", lessonList},
        {"ListFilterModel", listFilters},
        {"ListChipModel", listChips},
        {"PracticeQuestionModel", practiceQuestions},
        {"PracticeLessonModel", practiceLessons},
        {"EarlierQuestionModel", earlierQuestions},
        {"EarlierPageModel", earlierPages},
        {"PracticeCardModel", practiceCards},
    };
    return all;
}

// The shown role of every row, joined by "|"; a null value shows as "-".
QString shownRows(const QAbstractItemModel &model, int role)
{
    // A model without rows and a single row with an empty text both give an empty string here, so
    // an empty expectation does not tell the two apart.
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant value = model.data(model.index(row, 0), role);
        // A null pointer and a value that is missing altogether both show as "-". The check for
        // undefined roles is what separates them.
        values << (value.isNull() ? QStringLiteral("-") : value.toString());
    }
    return values.join(u'|');
}

// "row:name" for every role of every row that has no value at all: a delegate's required
// property of a value type cannot take one and the view warns.
QString undefinedRoles(const QAbstractItemModel &model, const QList<int> &untyped)
{
    QStringList missing;
    const QHash<int, QByteArray> names = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            // Roles below UserRole are Qt's own, which roleNames lists by default and which these
            // models need not fill.
            if (it.key() >= Qt::UserRole && !untyped.contains(it.key()) &&
                !model.data(model.index(row, 0), it.key()).isValid())
                missing << QStringLiteral("%1:%2").arg(row).arg(QString::fromLatin1(it.value()));
        }
    }
    // The hash gives its roles in no fixed order. Sorting makes the message the same from run to
    // run.
    missing.sort();
    return missing.join(u' ');
}

} // namespace

// Every list model run under QAbstractItemModelTester through what its page takes it through:
// the tester checks each signal against the rows before and after it; the test, that the
// rows end as the steps leave them, that a model that keeps its rows in place is never reset,
// and that no row leaves a typed role undefined.
class TestModels : public QObject
{
    Q_OBJECT

    World world;

private Q_SLOTS:
    void init()
    {
        world.reset();
        // Replies of the row before must not reach this one: a load that forgets to set its reply
        // gets null and not old data.
        served.clear();
        for (const char *name : {"lessonList", "exerciseAnswer", "exclusiveExerciseList", "lessonGet"}) {
            const QString func = QString::fromLatin1(name);
            // The map is read when a request arrives and not here, so a step can change the reply
            // between two loads.
            world.service().onFunc(func, [func](const Json &, FakeService::Exchange &x) {
                x.replyJson(FakeService::functionReply(func, served[func], std::nullopt));
            });
        }
    }

    // The Subject is local to the test function, so it is already gone when the world is taken
    // down.
    void cleanup() { world.tearDown(); }

    void drivenThroughUse_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown"); // the shown role of every row after the steps
        QTest::addColumn<int>("resets");

        // Most models must keep their rows in place, so the allowed number of resets is 0 unless a
        // row states another. The count covers all its steps together.
        auto row = [](const char *model, QStringList steps, const char *shown, int resets = 0) {
            QTest::addRow("%s: %s", model, qPrintable(steps.join(u',')))
                << QString::fromLatin1(model) << steps << QString::fromUtf8(shown) << resets;
        };
        // Tones: 0 none, 1 right, 2 wrong.
        row("QuestionNumberModel", {"fill"}, "1|2|0");
        row("QuestionNumberModel", {"fill", "grow"}, "1|2|0|0|2");
        row("QuestionNumberModel", {"fill", "shrink"}, "1|1");
        // The current index is 2 when the list is cut to two rows, so it points at no row. The
        // tones must come out as without the move.
        row("QuestionNumberModel", {"fill", "change", "shrink"}, "1|1");
        row("QuestionNumberModel", {"fill", "empty"}, "");
        row("QuestionNumberModel", {"fill", "change", "move"}, "1|2|0");
        // Marks: 0 current, 1 right, 2 wrong, 3 open.
        row("QuestionIndicatorModel", {"fill"}, "0|3|3");
        row("QuestionIndicatorModel", {"fill", "grow"}, "0|3|3|3|3");
        row("QuestionIndicatorModel", {"fill", "shrink"}, "0|3");
        row("QuestionIndicatorModel", {"fill", "empty"}, "");
        row("QuestionIndicatorModel", {"fill", "change"}, "1|0|3");
        // Pages the fixture leaves empty: a null page, not an undefined one.
        row("QuizPageModel", {"fill"}, "-|-");
        row("QuizPageModel", {"fill", "grow"}, "-|-|-");
        row("QuizPageModel", {"fill", "nothing"}, "-|-");
        row("QuizOptionModel", {"fill"}, "A. 1|B. 2|C. 3");
        row("QuizOptionModel", {"fill", "grow"}, "A. 1|B. 2|C. 3|D. 4");
        row("QuizOptionModel", {"fill", "shrink"}, "A. 1");
        row("QuizOptionModel", {"fill", "empty"}, "");
        row("QuizOptionModel", {"fill", "change", "looks"}, "A. 1|B. 9|C. 3");
        row("ToastModel", {"fill"}, "a|b");
        row("ToastModel", {"fill", "grow"}, "a|b|c");
        row("ToastModel", {"fill", "grow", "shrink"}, "b|c");
        row("ToastModel", {"fill", "grow", "expire"}, "");
        // The one reset is the clear. The c added after it ends by its own time and is removed as
        // a row.
        row("ToastModel", {"fill", "reset", "grow", "expire"}, "", 1);
        row("LessonFollowUpModel", {"fill"}, "为什么|怎么算");
        row("LessonFollowUpModel", {"fill", "grow"}, "为什么|怎么算|");
        row("LessonFollowUpModel", {"fill", "shrink"}, "为什么");
        row("LessonFollowUpModel", {"fill", "reset"}, "");
        row("LessonFollowUpModel", {"fill", "change"}, "为什么|再讲一遍");
        row("LessonChatModel", {"fill"}, "a1");
        row("LessonChatModel", {"fill", "append"}, "a1|");
        row("LessonChatModel", {"fill", "append", "stream"}, "a1|ab");
        row("LessonChatModel", {"fill", "append", "stream", "break"}, "a1|ab");
        row("LessonChatModel", {"fill", "append", "stream", "clear"}, "");
        // Kinds: 0 question, 1 answer, 2 waiting.
        row("EarlierChatModel", {"fill"}, "0|1");
        row("EarlierChatModel", {"fill", "append"}, "0|1|0|2");
        row("EarlierChatModel", {"fill", "append", "stream"}, "0|1|0|1");
        row("EarlierChatModel", {"fill", "extra"}, "0|1");
        row("EarlierChatModel", {"fill", "append", "clear"}, "");
        row("LessonCatalogModel", {"fill"}, "true|false|false|true|false");
        row("LessonCatalogModel", {"fill", "open"}, "true|true|false|true|false");
        row("LessonCatalogModel", {"fill", "open", "shrink"}, "true|false|false|false");
        row("LessonCatalogModel", {"fill", "clear"}, "");
        row("ExerciseQuestionModel", {"fill"}, "true|false");
        row("ExerciseQuestionModel", {"fill", "grow"}, "true|false|false");
        row("ExerciseQuestionModel", {"fill", "shrink"}, "true");
        row("ExerciseQuestionModel", {"fill", "reset"}, "");
        row("ExerciseQuestionModel", {"fill", "change"}, "false|false");
        row("ExerciseQuestionModel", {"fill", "odd"}, "false|false|false");
        row("ReviewLessonModel", {"fill"}, "1|0");
        row("ReviewLessonModel", {"fill", "grow"}, "1|0|2");
        row("ReviewLessonModel", {"fill", "shrink"}, "1");
        row("ReviewLessonModel", {"fill", "reset"}, "");
        row("ReviewLessonModel", {"fill", "change"}, "3|0");
        // The answer card, then a card per question.
        row("ReviewCardModel", {"fill"}, "true|false|false");
        row("ReviewCardModel", {"fill", "grow"}, "true|false|false|false");
        row("ReviewCardModel", {"fill", "shrink"}, "true|false");
        // Not even the answer card may stay behind.
        row("ReviewCardModel", {"fill", "reset"}, "");
        row("ReviewCardModel", {"fill", "change"}, "true|false|false");
        row("ReviewAnswerModel", {"fill"}, "1、A|2、B");
        row("ReviewAnswerModel", {"fill", "grow"}, "1、A|2、B|3、");
        row("ReviewAnswerModel", {"fill", "change"}, "1、A|2、C");
        row("ReviewAnswerModel", {"fill", "off"}, "");
        // After the list was off, the fill must bring back the first texts, so B and not the C of
        // the change step.
        row("ReviewAnswerModel", {"fill", "change", "off", "fill"}, "1、A|2、B");
        row("LessonListModel", {"fill"}, "L1|L2|L3");
        row("LessonListModel", {"fill", "grow"}, "L1|L2|L3|L4|L5");
        row("LessonListModel", {"fill", "shrink"}, "L1");
        row("LessonListModel", {"fill", "empty"}, "");
        row("LessonListModel", {"fill", "change"}, "L1|L2|L3");
        row("LessonListModel", {"fill", "chip"}, "L1|L2|L3");
        // The filter rows are made anew with each load.
        row("ListFilterModel", {"fill"}, "版本|年级|学期|班型", 1);
        // One reset for each load, the fill and the shrink.
        row("ListFilterModel", {"fill", "shrink"}, "版本|年级|班型", 2);
        row("ListFilterModel", {"fill", "empty"}, "", 2);
        // The tapped chip shows at once, then the list it asks for comes.
        row("ListFilterModel", {"fill", "chip"}, "版本|年级|学期|班型", 3);
        row("ListChipModel", {"fill"}, "人教版|苏科版");
        row("PracticeQuestionModel", {"fill"}, "false|false|false");
        row("PracticeQuestionModel", {"fill", "grow"}, "false|false|false|false");
        row("PracticeQuestionModel", {"fill", "shrink"}, "false");
        row("PracticeQuestionModel", {"fill", "reset"}, "");
        row("PracticeQuestionModel", {"fill", "change"}, "false|true|false");
        // Which lesson is chosen; a tap on another moves the choice.
        row("PracticeLessonModel", {"fill"}, "true|false|false");
        row("PracticeLessonModel", {"fill", "grow"}, "true|false|false|false");
        row("PracticeLessonModel", {"fill", "shrink"}, "true");
        row("PracticeLessonModel", {"fill", "change"}, "false|true|false");
        row("PracticeLessonModel", {"fill", "reset"}, "");
        row("PracticeCardModel", {"fill"}, "强化练习|P1|P2");
        row("PracticeCardModel", {"fill", "grow"}, "强化练习|P1|P2|P3");
        row("PracticeCardModel", {"fill", "shrink"}, "强化练习");
        row("PracticeCardModel", {"fill", "change"}, "强化练习|P1");
        // Whether each question's explanation is open.
        row("EarlierQuestionModel", {"fill"}, "false|false");
        // The item index set by the fill stays at the exercise over the second load.
        row("EarlierQuestionModel", {"fill", "grow"}, "false|false|false");
        row("EarlierQuestionModel", {"fill", "shrink"}, "false");
        row("EarlierQuestionModel", {"fill", "empty"}, "");
        row("EarlierQuestionModel", {"fill", "change"}, "false|true");
        // Whether an item shows its answer panels.
        row("EarlierPageModel", {"fill"}, "false|false|false");
        row("EarlierPageModel", {"fill", "grow"}, "false|false|false|false|false");
        row("EarlierPageModel", {"fill", "shrink"}, "false");
        row("EarlierPageModel", {"fill", "change"}, "false|true|false");
    }

    // Failures can come from three places: the tester during a step, a step's own wait, and the
    // comparisons after the last step. Rows are compared only at the end, so a state in between
    // needs a data row that stops there.
    void drivenThroughUse()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(int, resets);

        const auto make = subjects().find(model);
        QVERIFY2(make != subjects().end(), qPrintable(model));
        // Declared before the tester and the spy, so they are destroyed first and do not outlive
        // the model they watch.
        Subject subject = make->second();
        QVERIFY(subject.model);
        // Attached before the first step, since the tester checks a signal against the rows it saw
        // before it. In this mode a broken rule is reported as a failure of the current row.
        QAbstractItemModelTester tester(subject.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Counts from here on, so resets made while the subject was built, as by the chips' early
        // load, are left out.
        QSignalSpy resetSpy(subject.model, &QAbstractItemModel::modelReset);
        for (const QString &step : std::as_const(steps)) {
            const auto run = subject.steps.find(step);
            QVERIFY2(run != subject.steps.end(), qPrintable(step));
            run->second();
            // A failed check in a step returns from that step only. Without this the next steps
            // would run on a half-loaded model and bury the first failure.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(resetSpy.size(), resets);
        QCOMPARE(shownRows(*subject.model, subject.shownRole), shown);
        // Compared with an empty string and not as a yes or no, so a failure names each row and
        // role that has no value.
        QCOMPARE(undefinedRoles(*subject.model, subject.untyped), QString());
    }
};

// The models need an event loop but no window, so the test runs on a core application without the
// GUI.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
