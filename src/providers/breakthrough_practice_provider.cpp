/*
 * Holds the state of a lesson overview and of an answer page, and keeps both in step with the
 * service. Loads of each kind pass through a queue of their own and carry the visit number current
 * when they were asked for, so a reply meant for an earlier visit is dropped. mark() changes the
 * question and the result locally, then reports, and a failed report is undone. Counts of marks
 * sent and answered let afterMarks() hold an action back until the marks before it are answered.
 * Views learn of changes through notifyListeners().
 */
#include "providers/breakthrough_practice_provider.h"

#include "base/provider_create.h"
#include "providers/question_answer.h"
#include "utils/agent.h"
#include "utils/scheduler.h"

#include <QDebug>
#include <cmath>

namespace {

// The checked content of an overview reply; the defaults stand for what the reply leaves out.
struct Overview
{
    Json lessons = Json::array();
    qint64 lessonId = 0;
    Json standard; // null when there is none to list
    Json exclusive = Json::array();
};

// A member sent as null is treated as left out, not as one of the wrong type.
bool absent(const Json &value)
{
    return value.is_null();
}

// The overview of a reply, or the reason it cannot be read as one.
std::optional<Overview> readOverview(const Json &result, QString *why)
{
    if (!result.is_object()) {
        *why = QStringLiteral("the reply is not a map");
        return std::nullopt;
    }
    Overview o;
    const Json &lessons = json::member(result, "lessons");
    const Json &lessonId = json::member(result, "lesson_id");
    const Json &standard = json::member(result, "standard");
    const Json &questions = json::member(result, "questions");
    if (!absent(lessons) && !lessons.is_array())
        *why = QStringLiteral("\"lessons\" is not a list");
    else if (!absent(questions) && !questions.is_array())
        *why = QStringLiteral("\"questions\" is not a list");
    else if (!absent(standard) && !standard.is_object())
        *why = QStringLiteral("\"standard\" is not a map");
    else if (!absent(lessonId) && !json::integer(lessonId))
        *why = QStringLiteral("\"lesson_id\" is not a whole number");
    // The emptiness of the text is the test for success, so the caller has to pass in an empty
    // string.
    if (!why->isEmpty())
        return std::nullopt;
    if (lessons.is_array())
        o.lessons = lessons;
    // A reply without a lesson gives 0, the same value that resetData() sets.
    o.lessonId = json::integer(lessonId).value_or(0);
    // A standard practice of no questions is not listed.
    if (standard.is_object() && json::integer(json::member(standard, "amount")).value_or(0) > 0)
        o.standard = standard;
    if (questions.is_array())
        o.exclusive = questions;
    return o;
}

// Why a practice reply cannot be read, or nothing when it can.
QString practiceShapeFault(const Json &result)
{
    if (!result.is_object())
        return QStringLiteral("the reply is not a map");
    const Json &questions = json::member(result, "questions");
    // A reply without questions is accepted, and applyPractice() then leaves the question list and
    // the result as they were.
    if (absent(questions))
        return {};
    if (!questions.is_array())
        return QStringLiteral("\"questions\" is not a list");
    for (const Json &q : questions) {
        if (!q.is_object())
            return QStringLiteral("a question is not a map");
    }
    // Demanded only along with a list, because applyPractice() reads it in that case alone.
    if (!json::member(result, "stat").is_object())
        return QStringLiteral("\"stat\" is not a map");
    return {};
}

// Only a JSON true sets a flag; the number 1 or a text does not.
bool flag(const Json &question, const char *key)
{
    const Json &value = json::member(question, key);
    return value.is_boolean() && value.get<bool>();
}

} // namespace

BreakthroughPracticeProvider *BreakthroughPracticeProvider::create(QQmlEngine *, QJSEngine *)
{
    return exposeToQml(ProviderCreate::get<BreakthroughPracticeProvider>());
}

void BreakthroughPracticeProvider::getCourseAndPracticeList(QObject *context, Loaded onLoaded,
                                                            qint64 textbookId)
{
    // The request waits for the one on its way, and replaces any other waiting.
    _loads.request(Load{context, context != nullptr, std::move(onLoaded), textbookId, _visit});
}

void BreakthroughPracticeProvider::sendLoad(const Load &load)
{
    // The lesson is read at sending time, so a load that had to wait asks for the lesson current
    // by then. The textbook is the one given with the request.
    Json params = Json::object();
    params["id"] = load.textbookId;
    params["lesson_id"] = _currentLessonId;
    Agent::instance().asyncCall(QStringLiteral("exclusiveExerciseList"), params, this,
                                [this](const Json &result) { loadReturned(result); });
}

void BreakthroughPracticeProvider::loadReturned(const Json &result)
{
    qDebug().noquote() << "exclusiveExerciseList:====" << json::qs(json::dump(result));
    // A later request supersedes this reply: it goes out now, for the lesson chosen last.
    const std::optional<Load> done = _loads.replied();
    // The visit is compared after replied(), not before: an outdated reply must still let the
    // waiting request out.
    if (!done || done->visit != _visit)
        return;
    applyOverview(*done, result);
}

void BreakthroughPracticeProvider::applyOverview(const Load &load, const Json &result)
{
    // Emptied before the reply is examined, so a failed reload leaves no rows of the load before
    // it. The current lesson is kept on failure.
    _lessonList = Json::array();
    _standardList = Json::array();
    _exclusiveList = Json::array();

    QString why;
    const std::optional<Overview> overview =
        json::isErrorMap(result) ? std::nullopt : readOverview(result, &why);
    if (!overview) {
        // An error map from the service leaves the reason empty, so only a malformed reply is
        // logged here.
        if (!why.isEmpty())
            qDebug().noquote() << "数据解析异常: " + why;
        _isError = true;
        _isLoading = false;
        notifyListeners();
        return;
    }
    _isError = false;
    _lessonList = overview->lessons;
    _currentLessonId = overview->lessonId;
    if (!overview->standard.is_null())
        _standardList.push_back(overview->standard);
    _exclusiveList = overview->exclusive;
    // Called when no context was given or the given one is still there. The callback already sees
    // the new lists and lesson, but loading still counts as under way, and listeners are told
    // after it returns.
    if (load.onLoaded && (!load.contextGiven || load.context))
        load.onLoaded(_lessonList);
    _isLoading = false;
    notifyListeners();
}

void BreakthroughPracticeProvider::createPersonalPractice(QObject *context, qint64 textbookId, Failed onError)
{
    Json params = Json::object();
    // Here the id is the lesson, unlike in sendLoad(), where it is the textbook; textbookId serves
    // only the reload below.
    params["id"] = _currentLessonId;
    // The guarded pointer alone cannot tell a context that was destroyed from one never given, so
    // the flag is captured beside it: the first silences onError, the second does not.
    const QPointer<QObject> ctx(context);
    const bool contextGiven = context != nullptr;
    const quint64 visit = _visit;
    Agent::instance().asyncCall(QStringLiteral("exerciseAdd"), params, this, [=, this](const Json &result) {
        qDebug().noquote() << "exerciseAdd:====" << json::qs(json::dump(result));
        // Handled before the visit is compared, so a failure is still reported after resetData(),
        // provided the context allows it.
        if (json::isErrorMap(result)) {
            if (onError && (!contextGiven || ctx))
                onError(json::shown(json::member(result, "errmsg")));
            return;
        }
        // The page that asked has been left: its next visit starts afresh.
        if (visit != _visit)
            return;
        getCourseAndPracticeList(nullptr, {}, textbookId);
        setAnimationFlag();
    });
}

// Starts a new visit. The raised number makes replies still on their way count as outdated, and
// dropping the waiting load keeps it from being sent for a page that was left. The standard and
// exclusive lists stay until the next reply is applied.
void BreakthroughPracticeProvider::resetData()
{
    _lessonList = Json::array();
    _currentLessonId = 0;
    _isLoading = true;
    ++_visit;
    _loads.dropWaiting();
    notifyListeners();
}

// Raises the flag only; the timer that lowers it starts with startAppearance().
void BreakthroughPracticeProvider::setAnimationFlag()
{
    // A new appearance gets its whole run.
    if (_appearanceTimer) {
        // A timer left running from the appearance before would lower the flag too early in the
        // new one.
        _appearanceTimer->cancel();
        _appearanceTimer->deleteLater();
    }
    _animationFlag = true;
    notifyListeners();
}

void BreakthroughPracticeProvider::resetAnimationFlag()
{
    _animationFlag = false;
    notifyListeners();
}

void BreakthroughPracticeProvider::startAppearance()
{
    // Further calls during one appearance change nothing, so the running timer keeps its original
    // end.
    if (!_animationFlag || (_appearanceTimer && _appearanceTimer->isActive()))
        return;
    // A timer that has fired or was cancelled may still exist; it is let go before its pointer is
    // overwritten.
    if (_appearanceTimer)
        _appearanceTimer->deleteLater();
    _appearanceTimer = Scheduler::instance().after(this, appearance, [this] { resetAnimationFlag(); });
}

// Works like the overview's loads but with a visit number of its own, so leaving the answer page
// does not outdate an overview on its way.
void BreakthroughPracticeProvider::getPracticeList(qint64 id, int type)
{
    _practiceLoads.request(PracticeLoad{id, type, _practiceVisit});
}

void BreakthroughPracticeProvider::sendPracticeLoad(const PracticeLoad &load)
{
    Json params = Json::object();
    params["id"] = load.id;
    params["type"] = load.type;
    Agent::instance().asyncCall(QStringLiteral("exerciseAnswer"), params, this,
                                [this](const Json &result) { practiceReturned(result); });
}

void BreakthroughPracticeProvider::practiceReturned(const Json &result)
{
    qDebug().noquote() << "getPracticeList:====" << json::qs(json::dump(result));
    // A later request supersedes this reply; or the answer page that asked has been left.
    const std::optional<PracticeLoad> done = _practiceLoads.replied();
    if (!done || done->visit != _practiceVisit)
        return;
    applyPractice(result);
}

void BreakthroughPracticeProvider::applyPractice(const Json &result)
{
    // An error map skips the shape check and the log line. Both kinds of failure end in the same
    // error state, with the questions held so far left in place.
    const QString fault = json::isErrorMap(result) ? QString() : practiceShapeFault(result);
    if (json::isErrorMap(result) || !fault.isEmpty()) {
        if (!fault.isEmpty())
            qDebug().noquote() << "数据解析异常: " + fault;
        _isPracticeError = true;
        _isPracticeLoading = false;
        notifyListeners();
        return;
    }
    _isPracticeError = false;
    const Json &questions = json::member(result, "questions");
    if (questions.is_array()) {
        _questionList = Json::array();
        for (Json q : questions) {
            // Read before writing: adding a key moves the members of an ordered map.
            const bool right = json::isNumber(json::member(q, "status"), 1);
            const bool wrong = json::isNumber(json::member(q, "status"), 2);
            // Status 1 starts as right and 2 as wrong; with any other status both flags are false
            // and shownMark() gives 0. The loop works on copies, so the reply itself stays
            // unchanged.
            q["selectedSolution"] = false;
            q["selectedCorrect"] = right;
            q["selectedError"] = wrong;
            _questionList.push_back(std::move(q));
        }
        _stat = result.at("stat");
    }
    _isPracticeLoading = false;
    notifyListeners();
}

QString BreakthroughPracticeProvider::qtypeOf(int type)
{
    return type == 1 ? QStringLiteral("强化练习") : QStringLiteral("突破练习");
}

qint64 BreakthroughPracticeProvider::scoreOf(qint64 count, qint64 rights)
{
    // This also covers an empty list: 0 of 0 gives 100 and never reaches the division. Otherwise 2
    // of 3 gives 66.67, shown as 67.
    if (rights == count)
        return 100;
    // std::round takes halves away from zero: 12.5 gives 13.
    return qint64(std::round(100.0 / double(count) * double(rights)));
}

// Sends a mark without touching the question list or the result; of the state here, only the count
// of sent marks moves.
void BreakthroughPracticeProvider::questionAnswer(qint64 lessonId, const QString &qtype,
                                                  const QString &questionId, int status)
{
    notifyListeners();
    // Counted before sending, so that the answered count cannot run ahead of the sent one.
    ++_marksSent;
    // Queued behind the marks still on their way, so none is refused and they arrive in order.
    QuestionAnswer{lessonId, qtype, questionId, status}.send(
        this, [this](const Json &result) { answered(result); });
}

// The reply's content is logged but not examined: an error counts as an answer too, or the waiters
// would be held up by it.
void BreakthroughPracticeProvider::answered(const Json &result)
{
    qDebug().noquote() << "questionAnswerClick: " + json::qs(json::dump(result));
    markAnswered();
}

void BreakthroughPracticeProvider::markAnswered()
{
    ++_marksAnswered;
    // Due waiters are moved out before the first is called, because a callback may call
    // afterMarks() and change the list during the walk.
    std::vector<MarksWaiter> due;
    for (auto it = _marksWaiters.begin(); it != _marksWaiters.end();) {
        if (it->upTo <= _marksAnswered) {
            due.push_back(std::move(*it));
            it = _marksWaiters.erase(it);
        } else {
            ++it;
        }
    }
    for (const MarksWaiter &w : due) {
        // A waiter whose context is null by now is dropped without a call. A null context given to
        // afterMarks() therefore gets its callback only when no mark is outstanding.
        if (w.context)
            w.then();
    }
}

void BreakthroughPracticeProvider::afterMarks(QObject *context, std::function<void()> then)
{
    // With nothing outstanding the callback runs inside this call, before the caller's next
    // statement.
    if (_marksAnswered >= _marksSent) {
        then();
        return;
    }
    // The waiter remembers the count of marks sent so far. With 3 sent and 1 answered it is due at
    // the third answer, two from now; marks sent later do not delay it.
    _marksWaiters.push_back({_marksSent, context, std::move(then)});
}

// Recomputes the result from the flags on the questions, in place of the service's figures. Of 10
// questions, 7 right and 2 wrong give a score of 70; the unmarked one lowers the score but is not
// counted as wrong. Other members of the result are kept.
void BreakthroughPracticeProvider::practiceRefreshLocalCount()
{
    const qint64 n = qint64(_questionList.size());
    qint64 rights = 0;
    qint64 wrongs = 0;
    for (const Json &q : _questionList) {
        rights += flag(q, "selectedCorrect") ? 1 : 0;
        wrongs += flag(q, "selectedError") ? 1 : 0;
    }
    if (!_stat.is_object())
        _stat = Json::object();
    _stat["score"] = scoreOf(n, rights);
    _stat["rights"] = rights;
    _stat["wrongs"] = wrongs;
    notifyListeners();
}

// Expects the flag at this index to be set already. If that solution is open, the others are
// closed; if it is closed, just the listeners are told.
void BreakthroughPracticeProvider::changeSolutionSelect(int index)
{
    // The index is raised to 0 for the lookup because a negative one would turn into a huge
    // size_t; the second test then rejects it.
    if (flag(json::element(_questionList, size_t(qMax(index, 0))), "selectedSolution") && index >= 0) {
        for (size_t k = 0; k < _questionList.size(); ++k) {
            if (int(k) != index)
                _questionList[k]["selectedSolution"] = false;
        }
    }
    notifyListeners();
}

// Gives the mark in the numbers used for the status: 1 right, 2 wrong, 0 none.
int BreakthroughPracticeProvider::shownMark(const Json &question)
{
    return flag(question, "selectedCorrect") ? 1 : flag(question, "selectedError") ? 2 : 0;
}

void BreakthroughPracticeProvider::mark(int index, qint64 lessonId, int type, int status)
{
    if (index < 0 || size_t(index) >= _questionList.size())
        return;
    Json &q = _questionList[size_t(index)];
    const bool right = status == 1;
    // Pressing the mark already shown changes nothing and sends no second report.
    if (flag(q, right ? "selectedCorrect" : "selectedError"))
        return;
    // Has to be read before the flags change, since report() is given the earlier mark.
    const int before = shownMark(q);
    q["selectedCorrect"] = right;
    q["selectedError"] = !right;
    const QString questionId = json::textOrNumber(json::member(q, "question_id")).value_or(QString());
    practiceRefreshLocalCount();

    notifyListeners();
    ++_marksSent;
    // A failed report puts back the mark the service holds, and the result with it.
    auto undo = [this, index](const Json &accepted) {
        // The list may have been emptied or replaced by a shorter one since the report was sent.
        if (size_t(index) >= _questionList.size())
            return;
        // 1 restores right and 2 wrong; 0, or a value that is not a whole number, leaves the
        // question unmarked.
        const qint64 mark = json::integer(accepted).value_or(0);
        // Looked up again by index, because a reference taken when the mark was made does not
        // survive a rebuilt list.
        Json &question = _questionList[size_t(index)];
        question["selectedCorrect"] = mark == 1;
        question["selectedError"] = mark == 2;
        practiceRefreshLocalCount();
    };
    QuestionAnswer{lessonId, qtypeOf(type), questionId, status}.report(
        _marks, QString::number(index), before, this,
        {[this](const Json &result) { answered(result); }, undo});
}

void BreakthroughPracticeProvider::markRight(int index, qint64 lessonId, int type)
{
    mark(index, lessonId, type, 1);
}

void BreakthroughPracticeProvider::markWrong(int index, qint64 lessonId, int type)
{
    mark(index, lessonId, type, 2);
}

bool BreakthroughPracticeProvider::toggleSolution(int index)
{
    if (index < 0 || size_t(index) >= _questionList.size())
        return false;
    Json &q = _questionList[size_t(index)];
    const bool open = !flag(q, "selectedSolution");
    // Written before the call below, which reads this flag to decide whether the other solutions
    // close.
    q["selectedSolution"] = open;
    changeSolutionSelect(index);
    return open;
}

// Prepares the answer page for another practice. Unlike resetData() it does not tell the
// listeners, and the counts of marks sent and answered run on, with their waiters.
void BreakthroughPracticeProvider::resetPracticeData()
{
    _stat = Json::object();
    _isPracticeLoading = true;
    _isPracticeError = false;
    _questionList = Json::array();
    _animationFlag = false;
    // From here on practiceReturned() drops a reply to a load asked for earlier.
    ++_practiceVisit;
    _practiceLoads.dropWaiting();
    // Reports still out tell nothing to the next practice.
    _marks.reset();
}

#include "moc_breakthrough_practice_provider.cpp"
