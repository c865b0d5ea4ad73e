/*
 * Loads a textbook's lessons, lays the page's flags into their JSON and reports the reasons and
 * star levels tapped on them. A request empties the list and goes through `_loads` to `sendLoad`;
 * the reply comes back through `loadReturned` to `apply`, which checks its shape before indexing
 * into it. Later edits address lessons and questions by position and tell no listener, while the
 * undo of a failed report does. `_visit` ties each tracked report to the load it was made under,
 * so that old results cannot alter a newer list.
 */
#include "providers/review_book_provider.h"

#include "base/provider_create.h"
#include "components/toast.h"
#include "utils/agent.h"
#include "utils/serial_calls.h"

#include <QDebug>

namespace {

// Static, so that the lookups can return a reference that outlives the call even when the position
// is outside the list.
const Json &nullValue()
{
    static const Json value;
    return value;
}

const Json &emptyList()
{
    static const Json list = Json::array();
    return list;
}

// Why the reply cannot be read as a book; empty when it can.
QString shapeFault(const Json &result)
{
    if (!result.is_object())
        return QStringLiteral("the reply is not a map");
    const Json &lessons = json::member(result, "lessons");
    // Null lessons are no fault: `apply` turns them into an empty list.
    if (lessons.is_null())
        return {};
    if (!lessons.is_array())
        return QStringLiteral("\"lessons\" is not a list");
    for (const Json &lesson : lessons) {
        if (!lesson.is_object())
            return QStringLiteral("a lesson is not a map");
        const Json &questions = json::member(lesson, "questions");
        if (questions.is_null())
            continue;
        if (!questions.is_array())
            return QStringLiteral("\"questions\" is not a list");
        for (const Json &q : questions) {
            if (!q.is_object())
                return QStringLiteral("a question is not a map");
        }
    }
    return {};
}

// Checked before `lesson["questions"]` is used for writing, since that operator would add the key
// to a lesson without it.
bool hasQuestions(const Json &lesson)
{
    const Json &questions = json::member(lesson, "questions");
    return questions.is_array() && !questions.empty();
}

} // namespace

ReviewBookProvider *ReviewBookProvider::create(QQmlEngine *, QJSEngine *)
{
    return exposeToQml(ProviderCreate::get<ReviewBookProvider>());
}

// The old list is dropped at once, so lookups by position find nothing until a good reply is
// applied. `_isError` keeps its earlier value until then.
void ReviewBookProvider::getReviewBookList(QObject *context, Loaded onLoaded, qint64 textbookId)
{
    // The listeners are not told: the page shows its wait from the load it started.
    _lessonList = Json::array();
    // Nothing of this book can be printed until it has been read.
    _printLessonId = 0;
    // Reports still out no longer change what is shown.
    ++_visit;
    // Cleared together with the new visit number: a result of an earlier visit returns before it
    // reads or writes `_reasonHeld`.
    _reported.reset();
    _reasonHeld.clear();
    // Whether a context was given is stored apart from the pointer, because a QPointer turns null
    // when its object dies and would then look the same as no context.
    _loads.request(Load{context, context != nullptr, std::move(onLoaded), textbookId});
}

void ReviewBookProvider::sendLoad(const Load &load)
{
    qDebug().noquote() << "reviewBook textbookId: " + QString::number(load.textbookId);
    Json params = Json::object();
    params["id"] = load.textbookId;
    Agent::instance().asyncCall(QStringLiteral("reviewbook"), params, this,
                                [this](const Json &result) { loadReturned(result); });
}

// Error replies come through here too, since a load waiting behind this one goes out only when the
// running one has returned.
void ReviewBookProvider::loadReturned(const Json &result)
{
    qDebug().noquote() << "reviewBook result: " + json::qs(json::dump(result));
    // A later request supersedes this reply.
    if (const std::optional<Load> done = _loads.replied())
        apply(*done, result);
}

// On an error or a misshapen reply the list stays empty, as the request left it, and `onLoaded`
// does not run; the listeners are told in either case.
void ReviewBookProvider::apply(const Load &load, const Json &result)
{
    if (json::isErrorMap(result)) {
        _isError = true;
        notifyListeners();
        return;
    }
    if (const QString fault = shapeFault(result); !fault.isEmpty()) {
        qDebug().noquote() << "数据解析异常: " + fault;
        _isError = true;
        notifyListeners();
        return;
    }
    _isError = false;
    const Json &lessons = json::member(result, "lessons");
    _lessonList = lessons.is_array() ? lessons : Json::array();
    const Json &first = json::element(_lessonList, 0);
    // Only the first lesson is considered: if it has no questions the id is 0, even when the
    // second lesson has some.
    _printLessonId = hasQuestions(first) ? json::integer(json::member(first, "id")).value_or(0) : 0;
    for (Json &lesson : _lessonList) {
        lesson["isOpenAnswerSwitch"] = false;
        lesson["isSelect"] = false;
        if (!hasQuestions(lesson))
            continue;
        for (Json &q : lesson["questions"]) {
            q["isSelectReasonMap"] = Json::object();
            q["sKeyList"] = Json::array();
        }
    }
    // Without a context the callback runs regardless; with one that has since been destroyed it is
    // skipped.
    if (load.onLoaded && (!load.contextGiven || load.context))
        load.onLoaded(_lessonList);
    // Told last, so that quiet changes made by `onLoaded`, such as selecting a lesson, are covered
    // by this notification.
    notifyListeners();
}

void ReviewBookProvider::updateReason(qint64 lessonId, qint64 questionId, const QString &reason)
{
    // A default `Shown` has positions of -1, which selects the untracked branch below.
    updateReason(lessonId, questionId, reason, Shown());
}

void ReviewBookProvider::updateReason(qint64 lessonId, qint64 questionId, const QString &reason,
                                      const Shown &shown)
{
    Json params = Json::object();
    params["lesson_id"] = lessonId;
    params["question_id"] = questionId;
    params["reason"] = json::str(reason);
    auto print = [](const Json &result) {
        if (json::isErrorMap(result))
            qDebug().noquote() << "提交错因分析时出错: " + json::qs(json::dump(result));
        else
            qDebug().noquote() << "response: " + json::qs(json::dump(result));
    };
    // With no position there is nothing to put back, so the call is only printed, but it still
    // takes its turn in the shared queue.
    if (shown.lesson < 0 || shown.question < 0) {
        SerialCalls::instance().call(QStringLiteral("reviewbookReason"), params, this, print);
        return;
    }
    // A report toggles the label on the service. What it holds is tracked by the results
    // themselves: with one of several toggles failed, the last one accepted is not it.
    const QString key = QStringLiteral("reason/%1/%2/").arg(lessonId).arg(questionId) + reason;
    // Anything but a boolean true, null included, counts as the label being off.
    const bool before = shown.before.is_boolean() && shown.before.get<bool>();
    // With no report out, the state on screen is taken as the service's. With one out, the entry
    // is left to the results, because the screen is already ahead of them.
    if (_reported.pending(key) == 0)
        _reasonHeld[key] = before;
    // `_reported` still runs `onResult` after a reset, so this class needs a visit number of its
    // own to ignore late results.
    const quint64 visit = _visit;
    const int lesson = shown.lesson;
    const int question = shown.question;
    // Example from off, tapped on, off, on, with the second report failing: the held state goes to
    // on, stays on, then turns off, while the screen shows on. The third result finds itself the
    // only one pending, so the label is set to off and the toast appears.
    auto result = [=, this](const Json &r) {
        print(r);
        if (visit != _visit)
            return;
        const bool saved = !json::isErrorMap(r);
        if (saved)
            _reasonHeld[key] = !_reasonHeld.value(key);
        // The last one out saved, after one that was not: the screen shows what the service holds.
        if (saved && _reported.pending(key) == 1 &&
            reasonShown(lesson, question, reason) != _reasonHeld.value(key)) {
            showReason(lesson, question, reason, _reasonHeld.value(key));
            Toast::show(this, ReportedValues::notSavedText());
        }
    };
    // The accepted value passed in is ignored because it is the state the tap aimed at, not the
    // toggled one. From off, a failed first tap and a saved second leave the service at on, though
    // the second aimed at off; if the third fails, the label must return to on.
    auto undo = [=, this](const Json &) {
        if (visit == _visit)
            showReason(lesson, question, reason, _reasonHeld.value(key));
    };
    _reported.report(key, before, !before, QStringLiteral("reviewbookReason"), params, this, {result, undo});
}

void ReviewBookProvider::updateStarLevel(qint64 lessonId, qint64 questionId, int level)
{
    updateStarLevel(lessonId, questionId, level, Shown());
}

// A level is sent as an absolute value, not a toggle, so the last accepted value is enough for the
// undo: going from 2 to 3 to 5 with only the 5 failing puts back 3.
void ReviewBookProvider::updateStarLevel(qint64 lessonId, qint64 questionId, int level, const Shown &shown)
{
    Json params = Json::object();
    params["lesson_id"] = lessonId;
    params["question_id"] = questionId;
    params["level"] = level;
    auto print = [](const Json &result) {
        if (json::isErrorMap(result))
            qDebug().noquote() << "更新星级时出错: " + json::qs(json::dump(result));
        else
            qDebug().noquote() << "response: " + json::qs(json::dump(result));
    };
    if (shown.lesson < 0 || shown.question < 0) {
        SerialCalls::instance().call(QStringLiteral("reviewbookLevel"), params, this, print);
        return;
    }
    const quint64 visit = _visit;
    const int lesson = shown.lesson;
    const int question = shown.question;
    auto undo = [=, this](const Json &accepted) {
        if (visit != _visit)
            return;
        // Looked up again by position when the result arrives, since a pointer kept across the
        // call could outlast the list.
        if (Json *q = questionAt(lesson, question)) {
            (*q)["level"] = accepted;
            notifyListeners();
        }
    };
    // The key leaves out the level, so successive levels of one question share a count and only
    // the last result can trigger the undo.
    _reported.report(QStringLiteral("level/%1/%2").arg(lessonId).arg(questionId), shown.before, level,
                     QStringLiteral("reviewbookLevel"), params, this, {print, undo});
}

// A missing flag or one that is not a boolean counts as off.
bool ReviewBookProvider::reasonShown(int lesson, int question, const QString &label) const
{
    const Json &flags = json::member(this->question(lesson, question), "isSelectReasonMap");
    const Json &on = json::member(flags, json::str(label).c_str());
    return on.is_boolean() && on.get<bool>();
}

// Runs from a report's result rather than from a tap, so it notifies, which `toggleReason` leaves
// to its caller.
void ReviewBookProvider::showReason(int lesson, int question, const QString &label, bool on)
{
    Json *q = questionAt(lesson, question);
    if (!q)
        return;
    Json &flags = (*q)["isSelectReasonMap"];
    if (!flags.is_object())
        flags = Json::object();
    flags[json::str(label)] = on;
    notifyListeners();
}

const Json &ReviewBookProvider::lesson(int lesson) const
{
    // Negative positions must be caught before the cast, which would turn -1 into the largest
    // size_t.
    return lesson < 0 ? nullValue() : json::element(_lessonList, size_t(lesson));
}

const Json &ReviewBookProvider::questions(int lesson) const
{
    const Json &list = json::member(this->lesson(lesson), "questions");
    return list.is_array() ? list : emptyList();
}

const Json &ReviewBookProvider::question(int lesson, int question) const
{
    return question < 0 ? nullValue() : json::element(questions(lesson), size_t(question));
}

// The const lookup comes first because the writing operators do not check: they could lengthen an
// array or add a key. The pointer holds only until `_lessonList` is replaced.
Json *ReviewBookProvider::questionAt(int lesson, int question)
{
    if (this->question(lesson, question).is_null())
        return nullptr;
    return &_lessonList[size_t(lesson)]["questions"][size_t(question)];
}

// A position outside the list leaves the earlier selection and print id as they were.
bool ReviewBookProvider::selectLesson(int lesson)
{
    if (this->lesson(lesson).is_null())
        return false;
    for (size_t i = 0; i < _lessonList.size(); ++i)
        _lessonList[i]["isSelect"] = int(i) == lesson;
    const Json &chosen = _lessonList[size_t(lesson)];
    // Choosing a lesson without questions sets 0, the same value as while a book is loading.
    _printLessonId = hasQuestions(chosen) ? json::integer(json::member(chosen, "id")).value_or(0) : 0;
    return true;
}

void ReviewBookProvider::setSelected(int lesson, bool selected)
{
    if (!this->lesson(lesson).is_null())
        _lessonList[size_t(lesson)]["isSelect"] = selected;
}

void ReviewBookProvider::setAnswerSwitch(int lesson, bool on)
{
    if (!this->lesson(lesson).is_null())
        _lessonList[size_t(lesson)]["isOpenAnswerSwitch"] = on;
}

void ReviewBookProvider::setLevel(int lesson, int question, int level)
{
    if (Json *q = questionAt(lesson, question))
        (*q)["level"] = level;
}

// Rebuilds both flags from the question's "info", dropping earlier toggles. For labels A and B and
// held reasons B and C, the map becomes A false, B true, and "sKeyList" holds just B.
void ReviewBookProvider::setReasonFlags(int lesson, int question, const QStringList &labels)
{
    Json *q = questionAt(lesson, question);
    if (!q)
        return;
    Json flags = Json::object();
    Json keys = Json::array();
    for (const QString &label : labels)
        flags[json::str(label)] = false;
    const Json &held = json::member(json::member(*q, "info"), "reason");
    if (held.is_array()) {
        for (const Json &reason : held) {
            if (reason.is_string() && labels.contains(json::text(reason)))
                keys.push_back(reason);
        }
    }
    for (const Json &key : keys)
        flags[key.get<std::string>()] = true;
    (*q)["isSelectReasonMap"] = std::move(flags);
    (*q)["sKeyList"] = std::move(keys);
}

// An absent flag counts as off, so the first flip returns true. False can also mean that there is
// no such question. "sKeyList" is not touched.
bool ReviewBookProvider::toggleReason(int lesson, int question, const QString &label)
{
    Json *q = questionAt(lesson, question);
    if (!q)
        return false;
    Json &flags = (*q)["isSelectReasonMap"];
    if (!flags.is_object())
        flags = Json::object();
    const Json &now = json::member(flags, json::str(label).c_str());
    const bool on = !(now.is_boolean() && now.get<bool>());
    flags[json::str(label)] = on;
    return on;
}

#include "moc_review_book_provider.cpp"
