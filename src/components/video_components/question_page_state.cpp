/*
 * Runs one quiz question from the moment it is shown until the quiz moves on. A one-second timer
 * counts down; a tap or the time running out puts the page into feedback, after which a right
 * answer calls onNext and a miss opens the question again. The option rows store only their texts
 * and ask the page for their looks, so a change of state must end in notify for the view to
 * follow. Delays and animation times share the scheduler's clock.
 */
#include "components/video_components/question_page_state.h"

#include "components/motion.h"
#include "components/toast.h"
#include "components/video_components/option_layout.h"
#include "components/video_components/quiz_look.h"
#include "platform/screen_util.h"
#include "utils/scheduler.h"

#include <cmath>

using namespace std::chrono_literals;

// The caption and options are read from the inner "content" object, the solution from the outer
// one.
QuizQuestion QuizQuestion::from(const Json &question)
{
    const Json &content = json::member(question, "content");
    const Json &body = json::member(content, "content");
    QuizQuestion q;
    q.caption = json::shown(json::member(body, "caption"));
    const Json &options = json::member(body, "options");
    // Anything but an array leaves the options empty, and answer then refuses every index.
    if (options.is_array()) {
        for (const Json &option : options)
            q.options << json::shown(option);
    }
    q.solution = json::shown(json::member(content, "solution"));
    return q;
}

QuizOptionModel::QuizOptionModel(const QuestionPageState *page, QObject *parent)
    : RowSyncModel(parent), _page(page)
{}

void QuizOptionModel::setOptions(const QStringList &options)
{
    Json rows = Json::array();
    for (int i = 0; i < options.size(); ++i)
        rows.push_back(json::str(OptionLayoutPlan::displayText(i, options.at(i))));
    syncRows(rows);
}

void QuizOptionModel::looksChanged()
{
    // An empty model has no last row to name, so nothing is announced. TextRole is left out
    // because the page's state does not alter the texts.
    if (rowCount() > 0)
        rowsChanged(0, rowCount() - 1, {FillRole, InkRole, BorderRole, ShakenRole});
}

QVariant QuizOptionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == TextRole)
        return json::text(rowAt(index.row()));
    // Without a page the answer state passed is -1, which gives the neutral look whatever the
    // other arguments are.
    const OptionLook look =
        _page ? _page->optionLook(index.row()) : QuestionPageState::optionLook(index.row(), false, -1, -1, 0);
    switch (role) {
    case FillRole:
        return look.fill;
    case InkRole:
        return look.ink;
    case BorderRole:
        return look.border;
    case ShakenRole:
        return look.shaken;
    default:
        return {};
    }
}

QHash<int, QByteArray> QuizOptionModel::roleNames() const
{
    return {{TextRole, "text"},
            {FillRole, "fill"},
            {InkRole, "ink"},
            {BorderRole, "border"},
            {ShakenRole, "shaken"}};
}

QuestionPageState::QuestionPageState(int questionIndex, QuizQuestion question, const QuizRules &rules,
                                     Callbacks callbacks, QObject *parent)
    : QObject(parent), _questionIndex(questionIndex), _question(std::move(question)), _rules(rules),
      _callbacks(std::move(callbacks)), _options(new QuizOptionModel(this, this)),
      _remainingTime(rules.timeLimit)
{
    // Done in the body, once every member is initialised, because reading a row's look goes back
    // to this page's state.
    _options->setOptions(_question.options);
}

qint64 QuestionPageState::nowMs()
{
    return Scheduler::instance().now().toMSecsSinceEpoch();
}

void QuestionPageState::show()
{
    // A released page cannot be shown again, and a repeated call does not restart the countdown.
    if (_shown || _released)
        return;
    _shown = true;
    _remainingTime = _rules.timeLimit;
    _startTimer();
    notify();
}

void QuestionPageState::release()
{
    if (_released)
        return;
    _released = true;
    _shown = false;
    // The timers are children of the page, so this finds the countdown and any pending feedback
    // delay without a pointer to each.
    const QList<ScheduledTimer *> timers = findChildren<ScheduledTimer *>(Qt::FindDirectChildrenOnly);
    for (ScheduledTimer *timer : timers) {
        timer->cancel();
        timer->deleteLater();
    }
    // endFeedback, which normally resets this, has just been cancelled; left set, it would keep
    // animating() true for good.
    _shakeStart = -1;
    notify();
}

void QuestionPageState::_startTimer()
{
    _timer = Scheduler::instance().every(this, 1s, [this] { countdownTick(); });
}

void QuestionPageState::restartCountdown()
{
    // The old timer has to stop first, or two would tick and take two seconds off per second. It
    // is deleted later because this can run inside that timer's own tick, by way of
    // _handleTimeout.
    if (_timer) {
        _timer->cancel();
        _timer->deleteLater();
    }
    _remainingTime = _rules.timeLimit;
    _startTimer();
}

bool QuestionPageState::counting() const
{
    return _timer && _timer->isActive();
}

void QuestionPageState::countdownTick()
{
    if (!_shown)
        return;
    // The tick that runs out ends its own timer, not the one the time-out starts anew; and
    // the quiz may be gone once it has moved on.
    const QPointer<ScheduledTimer> own = _timer;
    const QPointer<QuestionPageState> self(this);
    --_remainingTime;
    // With a limit of 15 the fifteenth tick brings the time to 0 and lands here.
    if (_remainingTime < 1) {
        _handleTimeout();
        // After a right answer nothing else stops this timer; after a time-out restartCountdown
        // has already cancelled it. The pointer is null if the page was destroyed along with its
        // timers.
        if (own)
            own->cancel();
    }
    if (self)
        notify();
}

void QuestionPageState::answer(int option)
{
    // _answered stays set during feedback, so a second tap in that second is ignored.
    if (!_shown || _answered || option < 0 || option >= _question.options.size())
        return;
    _answered = true;
    // _rightIndex is set only when the tapped option is the right one. After a wrong tap it stays
    // -1, so the page does not give away the answer.
    if (OptionLayoutPlan::label(option) == _question.solution)
        _rightIndex = option;
    _selectedIndex = option;
    if (option == _rightIndex) {
        _showResult = true;
        _isRight = true;
        _turnStart = nowMs();
        _answerState = 1;
        // The countdown goes on: it may run out within this second (see _handleTimeout).
        Scheduler::instance().after(this, std::chrono::milliseconds(feedbackMs), [this] {
            if (_shown)
                moveOn();
        });
        notify();
        // A question missed before still shows its feedback and moves on, but is not reported as
        // right: wrong then right gives onWrong, then onNext alone.
        if (!_isMissed) {
            _callbacks.onCorrect(_questionIndex);
            _callbacks.onCorrectAnswer();
        }
        return;
    }
    _isMissed = true;
    _answerState = 0;
    _showResult = true;
    _isRight = false;
    _shakeStart = nowMs();
    // The next try gets the full limit, though the countdown already runs during the feedback, so
    // about a second of it is gone when the question reopens.
    restartCountdown();
    Scheduler::instance().after(this, std::chrono::milliseconds(feedbackMs), [this] { endFeedback(); });
    notify();
    // Called for each miss, so the quiz may get the same index several times.
    _callbacks.onWrong(_questionIndex);
}

void QuestionPageState::_handleTimeout()
{
    if (_answered) {
        // Only a right answer keeps its countdown running through its second.
        moveOn();
        return;
    }
    // Makes optionLook return the neutral look for every option, as no option was chosen.
    _isTimeout = true;
    _answered = true;
    _isMissed = true;
    restartCountdown();
    Toast::show(this, QStringLiteral("快点答题哦"), _rules.toastDuration, _rules.toastRight,
                ScreenUtil::instance().h(_rules.toastTop));
    Scheduler::instance().after(this, std::chrono::milliseconds(feedbackMs), [this] { endFeedback(); });
    notify();
    _callbacks.onWrong(_questionIndex);
}

// The second of a wrong answer or a time-out is over: the question is open again.
void QuestionPageState::endFeedback()
{
    if (!_shown)
        return;
    _shakeStart = -1;
    _showResult = false;
    // Lets taps through again. _isMissed is kept on purpose of the first-try rule in answer, and
    // the old _selectedIndex has no effect while _answerState is -1.
    _answered = false;
    _isTimeout = false;
    _answerState = -1;
    notify();
}

void QuestionPageState::moveOn()
{
    if (_movedOn)
        return;
    _movedOn = true;
    _callbacks.onNext();
}

void QuestionPageState::notify()
{
    // The rows are announced first, then the page's properties, then the animated values that
    // listen to frame.
    _options->looksChanged();
    Q_EMIT changed();
    Q_EMIT frame();
}

qreal QuestionPageState::fraction() const
{
    return _rules.timeLimit > 0 ? qreal(_remainingTime) / _rules.timeLimit : 0.0;
}

QColor QuestionPageState::ringColorFor(int remaining, int limit)
{
    const qreal f = limit > 0 ? qreal(remaining) / limit : 0.0;
    // Exactly a fifth already counts as alarm: of 15 seconds, 4 left is cyan and 3 left is red.
    return QColor::fromRgba(f > 0.2 ? quizlook::cyan : quizlook::alarmRed);
}

OptionLook QuestionPageState::optionLook(int option, bool isTimeout, int answerState, int rightIndex,
                                         int selectedIndex)
{
    using namespace quizlook;
    const OptionLook neutral{withOpacity(white, 10), QColor::fromRgba(white), QColor(Qt::transparent), false};
    if (isTimeout || answerState == -1)
        return neutral;
    if (answerState == 1 && option == rightIndex)
        return {withAlpha(rightGreen, 58), QColor::fromRgba(rightGreen), QColor::fromRgba(rightGreen), false};
    if (answerState == 0 && option == selectedIndex)
        return {withAlpha(wrongRed, 58), QColor::fromRgba(wrongRed), QColor::fromRgba(wrongRed), true};
    return neutral;
}

OptionLook QuestionPageState::optionLook(int option) const
{
    return optionLook(option, _isTimeout, _answerState, _rightIndex, _selectedIndex);
}

qreal QuestionPageState::shakeAngleAt(qint64 elapsedMs)
{
    // Forth over one run, back over the next, without end.
    const qint64 run = qMax<qint64>(0, elapsedMs) / shakeMs;
    const qreal within = qreal(qMax<qint64>(0, elapsedMs) % shakeMs) / shakeMs;
    // Odd runs go backwards, so the motion has no jump: 30 ms gives 0.3, 130 ms gives 0.7 and 230
    // ms gives 0.3 again.
    const qreal v = run % 2 == 0 ? within : 1.0 - within;
    // Maps an eased 0 to 1 onto -0.05 to 0.05 radians, so the shake starts from one side and not
    // from the middle.
    return -shakeAmplitude + 2 * shakeAmplitude * motion::easeInOut(v);
}

qreal QuestionPageState::shakeAngle() const
{
    return _shakeStart < 0 ? 0.0 : shakeAngleAt(nowMs() - _shakeStart);
}

qreal QuestionPageState::turn() const
{
    if (_turnStart < 0)
        return 0.0;
    // _turnStart is never reset, so the picture stays at the end of its turn until the page goes.
    return motion::easeOutBack(motion::interval(qreal(nowMs() - _turnStart), 0, turnMs));
}

bool QuestionPageState::animating() const
{
    // A shake lasts until endFeedback or release clears its start, while the turn ends by itself
    // after turnMs, half of the feedback second.
    return _shakeStart >= 0 || (_turnStart >= 0 && nowMs() - _turnStart < turnMs);
}

#include "moc_question_page_state.cpp"
