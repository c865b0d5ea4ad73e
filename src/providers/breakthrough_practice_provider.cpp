#include "providers/breakthrough_practice_provider.h"

#include "base/provider_create.h"
#include "utils/agent.h"
#include "utils/scheduler.h"

#include <QDebug>

namespace {

struct Overview
{
    Json lessons = Json::array();
    qint64 lessonId = 0;
    Json standard; // null when there is none to list
    Json exclusive = Json::array();
};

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
    if (!why->isEmpty())
        return std::nullopt;
    if (lessons.is_array())
        o.lessons = lessons;
    o.lessonId = json::integer(lessonId).value_or(0);
    // A standard practice of no questions is not listed.
    if (standard.is_object() && json::integer(json::member(standard, "amount")).value_or(0) > 0)
        o.standard = standard;
    if (questions.is_array())
        o.exclusive = questions;
    return o;
}

} // namespace

BreakthroughPracticeProvider *BreakthroughPracticeProvider::create(QQmlEngine *, QJSEngine *)
{
    return exposeToQml(ProviderCreate::get<BreakthroughPracticeProvider>());
}

void BreakthroughPracticeProvider::getCourseAndPracticeList(QObject *context, Loaded onLoaded,
                                                            qint64 textbookId)
{
    Load load{context, context != nullptr, std::move(onLoaded), textbookId, _visit};
    // The request waits for the one on its way, and replaces any other waiting.
    if (_running) {
        _pending = std::move(load);
        return;
    }
    sendLoad(std::move(load));
}

void BreakthroughPracticeProvider::sendLoad(Load load)
{
    Json params = Json::object();
    params["id"] = load.textbookId;
    params["lesson_id"] = _currentLessonId;
    _running = std::move(load);
    Agent::instance().asyncCall(QStringLiteral("exclusiveExerciseList"), params, this,
                                [this](const Json &result) { loadReturned(result); });
}

void BreakthroughPracticeProvider::loadReturned(const Json &result)
{
    qDebug().noquote() << "exclusiveExerciseList:====" << json::qs(json::dump(result));
    const Load done = std::move(*_running);
    _running.reset();
    // A later request supersedes this reply: it goes out now, for the lesson chosen last.
    if (_pending) {
        Load next = std::move(*_pending);
        _pending.reset();
        sendLoad(std::move(next));
        return;
    }
    if (done.visit != _visit)
        return;
    applyOverview(done, result);
}

void BreakthroughPracticeProvider::applyOverview(const Load &load, const Json &result)
{
    _lessonList = Json::array();
    _standardList = Json::array();
    _exclusiveList = Json::array();

    QString why;
    const std::optional<Overview> overview =
        json::isErrorMap(result) ? std::nullopt : readOverview(result, &why);
    if (!overview) {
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
    if (load.onLoaded && (!load.contextGiven || load.context))
        load.onLoaded(_lessonList);
    _isLoading = false;
    notifyListeners();
}

void BreakthroughPracticeProvider::createPersonalPractice(QObject *context, qint64 textbookId, Failed onError)
{
    Json params = Json::object();
    params["id"] = _currentLessonId;
    const QPointer<QObject> ctx(context);
    const bool contextGiven = context != nullptr;
    const quint64 visit = _visit;
    Agent::instance().asyncCall(QStringLiteral("exerciseAdd"), params, this, [=, this](const Json &result) {
        qDebug().noquote() << "exerciseAdd:====" << json::qs(json::dump(result));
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

void BreakthroughPracticeProvider::resetData()
{
    _lessonList = Json::array();
    _currentLessonId = 0;
    _isLoading = true;
    ++_visit;
    _pending.reset();
    notifyListeners();
}

void BreakthroughPracticeProvider::setAnimationFlag()
{
    // A new appearance gets its whole run.
    if (_appearanceTimer) {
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
    if (!_animationFlag || (_appearanceTimer && _appearanceTimer->isActive()))
        return;
    if (_appearanceTimer)
        _appearanceTimer->deleteLater();
    _appearanceTimer = Scheduler::instance().after(this, appearance, [this] { resetAnimationFlag(); });
}
