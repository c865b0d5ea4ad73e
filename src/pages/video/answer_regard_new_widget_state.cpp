/*
 * Turns taps on the answer review, addressed by question position, into writes on the lesson
 * provider, then reads the item's questions back into the row model. The flags stay in the
 * provider's data; this object keeps the item index, the selected position, the list's view and
 * one pending scroll timer. Changes made elsewhere arrive through the provider's changed signal
 * and end in the same refresh. The index decides which item the other calls address.
 */
#include "pages/video/answer_regard_new_widget_state.h"

#include "base/provider_create.h"
#include "pages/video/exercise_question_model.h"
#include "providers/lesson_new_provider.h"
#include "utils/scheduler.h"

#include <QDebug>
#include <QQuickWindow>
#include <memory>

namespace {

LessonNewProvider &holder()
{
    return *ProviderCreate::get<LessonNewProvider>();
}

// Returns a reference rather than a copy, so callers look the questions up again after a write.
const Json &questionsOf(int item)
{
    return json::member(holder().knowledgeItem(item), "data");
}

} // namespace

AnswerRegardNewWidgetState::AnswerRegardNewWidgetState(QObject *parent)
    : QObject(parent), _questions(new ExerciseQuestionModel(this))
{
    connect(&holder(), &Provider::changed, this, &AnswerRegardNewWidgetState::refresh);
}

AnswerRegardNewWidgetState::~AnswerRegardNewWidgetState() = default;

void AnswerRegardNewWidgetState::setIndex(int index)
{
    if (_index == index)
        return;
    _index = index;
    refresh();
    qDebug() << "keys:" << _questions->rowCount();
    Q_EMIT indexChanged();
}

void AnswerRegardNewWidgetState::solutionBuilt(int position) const
{
    // A negative position becomes 0 only to keep the cast to size_t in range. The separate
    // position test still rejects it, so -1 does not log question 0.
    const Json &question = json::element(questionsOf(_index), size_t(qMax(position, 0)));
    if (position >= 0 && question.is_object())
        qDebug().noquote() << "contentAnswer: " + json::qs(json::dump(question));
}

void AnswerRegardNewWidgetState::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    Q_EMIT viewChanged();
}

void AnswerRegardNewWidgetState::refresh()
{
    _questions->setQuestions(questionsOf(_index));
}

void AnswerRegardNewWidgetState::setSelectedIndex(int position)
{
    if (_selectedIndex == position)
        return;
    _selectedIndex = position;
    Q_EMIT selectedIndexChanged();
}

void AnswerRegardNewWidgetState::mark(int position, int status)
{
    if (!json::element(questionsOf(_index), size_t(qMax(position, 0))).is_object() || position < 0)
        return;
    setSelectedIndex(position);
    holder().markQuestion(_index, position, status);
    // The marks show at once, before the holder's notification.
    refresh();
}

void AnswerRegardNewWidgetState::toggleSolution(int position, bool cardOnScreen)
{
    const Json &question = json::element(questionsOf(_index), size_t(qMax(position, 0)));
    if (!question.is_object() || position < 0)
        return;
    // Read before the toggle: afterwards the flag could not tell whether this tap opened the panel
    // or closed it.
    const bool wasOpen = json::member(question, "selectedSolution") == true;
    setSelectedIndex(position);
    holder().toggleSolution(_index, position);
    refresh();
    if (!wasOpen && cardOnScreen) {
        qDebug().noquote() << "scroll to item" << position;
        scrollLater(position);
    }
}

void AnswerRegardNewWidgetState::scrollLater(int position)
{
    // Keeps a single scroll pending. If question 2 opens and question 4 follows while the first
    // delay runs, the first timer is cancelled and only position 4 is requested.
    auto wait = [this, position] {
        if (_scrollTimer)
            _scrollTimer->cancel();
        _scrollTimer = Scheduler::instance().after(this, scrollDelay,
                                                   [this, position] { Q_EMIT scrollRequested(position); });
    };
    QQuickWindow *window = _view ? _view->window() : nullptr;
    // Without a window there is no frame to wait for, so the delay starts at once.
    if (!window) {
        wait();
        return;
    }
    // The wait starts once the opened panel has been drawn.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(
        window, &QQuickWindow::frameSwapped, this,
        [once, wait] {
            // Disconnected on arrival, because frameSwapped comes with each frame and later ones
            // would restart the wait.
            QObject::disconnect(*once);
            wait();
        },
        Qt::QueuedConnection);
    window->update();
}

void AnswerRegardNewWidgetState::chooseVideo(int position, int video)
{
    const Json &entry = json::element(
        json::member(json::element(questionsOf(_index), size_t(qMax(position, 0))), "question_video"),
        size_t(std::max(video, 0)));
    if (position < 0 || video < 0 || !entry.is_object())
        return;
    holder().markVideoSeen(_index, position, video);
    refresh();
    // Looked up again after the mark, so the entry sent to the player carries what the provider
    // wrote.
    const Json seen = json::element(
        json::member(json::element(questionsOf(_index), size_t(position)), "question_video"), size_t(video));
    Q_EMIT playVideo(json::toVariant(seen));
}

#include "moc_answer_regard_new_widget_state.cpp"
