/*
 * Runs a quiz through its pages: it builds one QuestionPageState per question, collects results
 * through their callbacks and drives the timed move from page to page until the quiz is completed.
 * Building waits until the questions are given and QML construction has ended, in either order.
 * During a move, _moveFrom and _moveTo name the two pages, one timer switches the current index
 * half way and another ends the move. Views follow through notify(), and through tick() for the
 * frames in between.
 */
#include "components/video_components/answer_result_state.h"

#include "components/motion.h"
#include "components/video_components/question_indicator.h"
#include "utils/scheduler.h"

void QuizPageModel::fill(const QList<QuestionPageState *> &pages)
{
    // An empty list would give a last row that lies before the first, which beginInsertRows() does
    // not accept.
    if (pages.isEmpty())
        return;
    beginInsertRows({}, int(_pages.size()), int(_pages.size() + pages.size()) - 1);
    _pages << pages;
    endInsertRows();
}

int QuizPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_pages.size());
}

QVariant QuizPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _pages.size() || role != PageRole)
        return {};
    return QVariant::fromValue(_pages.at(index.row()));
}

QHash<int, QByteArray> QuizPageModel::roleNames() const
{
    return {{PageRole, "page"}};
}

AnswerResultState::AnswerResultState(QObject *parent) : AnswerResultState(QuizRules::lesson(), parent) {}

AnswerResultState::AnswerResultState(const QuizRules &rules, QObject *parent)
    : QObject(parent), _rules(rules), _pages(new QuizPageModel(this))
{}

QVariant AnswerResultState::questions() const
{
    return json::toVariant(_questions);
}

void AnswerResultState::setQuestionsVariant(const QVariant &questions)
{
    setQuestions(json::fromVariant(questions));
}

void AnswerResultState::setQuestions(const Json &questions)
{
    // Nothing given yet (an unset binding) is not a list of questions.
    if (_taken || questions.is_null())
        return;
    _taken = true;
    // A value that is neither null nor an array still uses up the one chance to give questions and
    // leaves a quiz without pages.
    _questions = questions.is_array() ? questions : Json::array();
    // QML clears _complete in classBegin(), so there componentComplete() does the start if the
    // questions came earlier. A quiz made in plain C++ keeps _complete true and starts right here.
    // As _taken lets one value through, the pages are built once.
    if (_complete)
        start();
}

void AnswerResultState::componentComplete()
{
    _complete = true;
    if (_taken)
        start();
}

void AnswerResultState::start()
{
    QList<QuestionPageState *> made;
    for (size_t i = 0; i < _questions.size(); ++i) {
        const int index = int(i);
        QuestionPageState::Callbacks callbacks;
        callbacks.onNext = [this, index] { _nextQuestion(index); };
        callbacks.onCorrectAnswer = [this] { _handleCorrectAnswer(); };
        callbacks.onCorrect = [this](int question) {
            if (!_correctQuestion.contains(question)) {
                _correctQuestion << question;
                notify();
            }
        };
        callbacks.onWrong = [this](int question) {
            if (!_wrongQuestion.contains(question)) {
                _wrongQuestion << question;
                notify();
            }
        };
        made << new QuestionPageState(index, QuizQuestion::from(_questions[i]), _rules, std::move(callbacks),
                                      this);
    }
    // count() and page() read this list, so it is filled before the model rows and
    // questionsChanged reach the views.
    _pageStates = made;
    _pages->fill(made);
    Q_EMIT questionsChanged();
    if (!_pageStates.isEmpty())
        _pageStates.first()->show();
    notify();
}

void AnswerResultState::_nextQuestion(int from)
{
    if (_isCompleted || from < 0 || from >= count())
        return;
    if (from < count() - 1) {
        // This must come before the new values are set: it releases the page the old move was
        // leaving and cancels its timers, which would otherwise act on the new _moveTo.
        endMove(); // a move still under way ends where it was going
        _moveFrom = from;
        _moveTo = from + 1;
        _moveStart = Scheduler::instance().now().toMSecsSinceEpoch();
        // The page coming in starts as soon as it is drawn; it becomes the page shown half way.
        _pageStates.at(_moveTo)->show();
        Scheduler &scheduler = Scheduler::instance();
        _moveTimers << scheduler.after(this, std::chrono::milliseconds(moveMs / 2), [this] {
            if (_moveTo >= 0 && _currentIndex != _moveTo) {
                _currentIndex = _moveTo;
                notify();
            }
        });
        _moveTimers << scheduler.after(this, std::chrono::milliseconds(moveMs), [this] { endMove(); });
        notify();
        return;
    }
    if (_rules.finishes) {
        // The page may take the quiz down on its finish.
        const QPointer<AnswerResultState> self(this);
        // The signal goes out before _isCompleted is set, so a handler still sees the quiz as not
        // completed.
        Q_EMIT finish();
        if (!self)
            return;
    }
    // The last page can ask to go on while the move towards it is still running; ending the move
    // here leaves the view standing on that page.
    endMove();
    _isCompleted = true;
    for (QuestionPageState *page : std::as_const(_pageStates))
        page->release();
    notify();
}

void AnswerResultState::endMove()
{
    if (_moveTo < 0)
        return;
    // One of these timers may be the one whose callback is running now, so it is deleted later,
    // from the event loop, and not on the spot. Timers that are already gone read as null.
    for (const QPointer<ScheduledTimer> &timer : std::as_const(_moveTimers)) {
        if (timer) {
            timer->cancel();
            timer->deleteLater();
        }
    }
    _moveTimers.clear();
    _pageStates.at(_moveFrom)->release();
    // If the move is cut short before its half-way timer, the current index has not switched yet
    // and catches up here.
    _currentIndex = _moveTo;
    _position = _moveTo;
    _moveFrom = -1;
    _moveTo = -1;
    notify();
}

void AnswerResultState::_handleCorrectAnswer()
{
    ++_correctCount;
    notify();
}

void AnswerResultState::openReview(int index)
{
    // The review opens once; while it is showing, further calls change nothing, not even the
    // question.
    if (!_rules.marksSummary || !_isCompleted || _showReview || index < 0 || index >= count())
        return;
    _reviewIndex = index;
    _showReview = true;
    notify();
}

QList<int> AnswerResultState::questionStatuses() const
{
    QList<int> out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i) {
        // A question found in both lists counts as correct. With three questions, 0 in the correct
        // list and 1 in the wrong list, the result is correct, wrong, unanswer.
        const QuestionStatus s = _correctQuestion.contains(i) ? QuestionStatus::correct
                                 : _wrongQuestion.contains(i) ? QuestionStatus::wrong
                                                              : QuestionStatus::unanswer;
        out << int(s);
    }
    return out;
}

qreal AnswerResultState::pagePosition() const
{
    if (_moveTo < 0)
        return _position;
    // The position is derived from the clock and not stored, so bindings see it advance only when
    // frame is emitted, which is what tick() is for during a move.
    const qreal t =
        motion::interval(qreal(Scheduler::instance().now().toMSecsSinceEpoch() - _moveStart), 0, moveMs);
    return _moveFrom + (_moveTo - _moveFrom) * motion::easeInOut(t);
}

void AnswerResultState::notify()
{
    // pagePosition is tied to frame and the other moving values to changed, so both are needed
    // when a move starts or ends.
    Q_EMIT changed();
    Q_EMIT frame();
}

#include "moc_answer_result_state.cpp"
