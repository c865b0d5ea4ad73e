/*
 * Backs the practice answer page: it asks a provider for the questions of one practice, passes the
 * provider's changes on to the view and turns its statistics into looks and text. The practice id
 * and type are inputs that must be set before loading starts, which happens when the component
 * completes. Leaving resets the provider's practice data and takes the page off the navigator.
 */
#include "pages/BreakthroughPractice/breakthrough_practice_answer_page_state.h"

#include "base/provider_create.h"
#include "components/toast.h"
#include "pages/BreakthroughPractice/breakthrough_practice_page_state.h"
#include "pages/BreakthroughPractice/practice_look.h"
#include "providers/login_provider.h"
#include "routes/navigator.h"

#include <QDebug>

BreakthroughPracticeAnswerPageState::BreakthroughPracticeAnswerPageState(QObject *parent)
    : QObject(parent), _holder(ProviderCreate::get<BreakthroughPracticeProvider>()),
      _lessonId(_holder->currentLessonId())
{
    connect(_holder, &Provider::changed, this, &BreakthroughPracticeAnswerPageState::contentChanged);
    // However the page goes, the next one starts on a practice of its own.
    connect(&_leaveWatch, &RouteLeaveWatch::left, this, [this] { _holder->resetPracticeData(); });
}

void BreakthroughPracticeAnswerPageState::setPracticeId(qint64 id)
{
    // Setting an id does not load anything by itself; a change after completion counts from the
    // next load, such as a retry.
    if (_practiceId == id)
        return;
    _practiceId = id;
    Q_EMIT configChanged();
}

void BreakthroughPracticeAnswerPageState::setPracticeIdValue(double id)
{
    // A refused number leaves the previous id in place and emits no change.
    const std::optional<qint64> whole = QmlId::fromNumber(id);
    if (!whole) {
        qWarning().noquote() << "Practice id not taken: it is not a whole number:" << id;
        return;
    }
    setPracticeId(*whole);
}

void BreakthroughPracticeAnswerPageState::setType(int type)
{
    if (_type == type)
        return;
    _type = type;
    Q_EMIT configChanged();
}

void BreakthroughPracticeAnswerPageState::setName(const QString &name)
{
    if (_name == name)
        return;
    _name = name;
    Q_EMIT configChanged();
}

void BreakthroughPracticeAnswerPageState::setRouteId(int id)
{
    if (_routeId == id)
        return;
    _routeId = id;
    // The reset on leaving by other ways than the page's own buttons depends on this watch, so the
    // view has to pass its route id.
    _leaveWatch.watch(quint64(id));
    Q_EMIT configChanged();
}

void BreakthroughPracticeAnswerPageState::componentComplete()
{
    // QML calls this after the initial properties are set, so the id and type are in place for the
    // first load.
    getBreakthroughList();
}

void BreakthroughPracticeAnswerPageState::getBreakthroughList()
{
    _holder->getPracticeList(_practiceId, _type);
}

QString BreakthroughPracticeAnswerPageState::countText() const
{
    return QStringLiteral("共%1题").arg(_holder->questionList().size());
}

QColor BreakthroughPracticeAnswerPageState::nameColor() const
{
    // Type 2 gets pale yellow, and every other value gets pale green.
    return _type == 2 ? QColor(0xFF, 0xFB, 0xBA) : QColor(0x84, 0xFF, 0xA5);
}

qint64 BreakthroughPracticeAnswerPageState::statValue(const char *key) const
{
    // A missing or non-integer entry reads as 0, so the looks below can be built before any
    // statistics have arrived.
    return json::integer(json::member(_holder->stat(), key)).value_or(0);
}

// A practice without marks shows its 0 like any other score.
QVariantMap BreakthroughPracticeAnswerPageState::scoreLook() const
{
    return PracticeLook::score(statValue("score")).toMap();
}

QVariantMap BreakthroughPracticeAnswerPageState::rightsLook() const
{
    return PracticeLook::rights(statValue("rights")).toMap();
}

QVariantMap BreakthroughPracticeAnswerPageState::wrongsLook() const
{
    return PracticeLook::wrongs(statValue("wrongs")).toMap();
}

void BreakthroughPracticeAnswerPageState::leave()
{
    Navigator &navigator = Navigator::instance();
    // Removing by id takes out this page even if another lies on top; popping, the way out when
    // the id is 0 or no longer on the stack, takes whichever page is uppermost.
    if (_routeId != 0 && navigator.contains(quint64(_routeId)))
        navigator.removeRoute(quint64(_routeId));
    else
        navigator.pop();
}

void BreakthroughPracticeAnswerPageState::back()
{
    // The route watch may reset the data again once the route goes, so the reset has to bear being
    // run twice.
    _holder->resetPracticeData();
    leave();
}

void BreakthroughPracticeAnswerPageState::closePage()
{
    _holder->resetPracticeData();
    leave();
}

void BreakthroughPracticeAnswerPageState::retry()
{
    getBreakthroughList();
}

void BreakthroughPracticeAnswerPageState::printTapped()
{
    // A tap counts as activity even when there is nothing to print, so this comes before the check
    // for questions.
    ProviderCreate::get<LoginProvider>()->resetCountdown();
    Q_EMIT activityCounted();
    if (!hasQuestions()) {
        Toast::show(this, QString::fromUtf8(nothingToPrint));
        return;
    }
    // Passes the same id and type that the list is loaded with.
    BreakthroughPracticePageState::printPractice(this, _practiceId, _type,
                                                 BreakthroughPracticePageState::PrintFrom::AnswerPage);
}

#include "moc_breakthrough_practice_answer_page_state.cpp"
