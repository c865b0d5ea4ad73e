/*
 * Counts an exercise item's time limit down by one each second and carries out the answer button.
 * start() reads the limit once, and each tick signals the new value to the view. The index has to
 * be set before start(), since it is frozen from then on. regardAnswer() does not depend on the
 * count: it works from the index and writes its choices to the lesson provider.
 */
#include "pages/video/countdown_new_widget_state.h"

#include "base/provider_create.h"
#include "providers/lesson_new_provider.h"
#include "utils/scheduler.h"
#include "utils/time_text.h"

#include <QDebug>
#include <limits>

using namespace std::chrono_literals;

CountdownNewWidgetState::CountdownNewWidgetState(QObject *parent) : QObject(parent) {}

CountdownNewWidgetState::~CountdownNewWidgetState()
{
    // Null when start() never ran or the timer is already deleted, as a QPointer clears itself.
    if (_timer)
        _timer->cancel();
    qDebug() << "dispose";
}

void CountdownNewWidgetState::setIndex(int index)
{
    if (_index == index)
        return;
    // A new index once started changes nothing: the page makes a new view for a new item.
    if (_started)
        qDebug() << "CountdownNewWidget updated" << index;
    else
        _index = index;
    Q_EMIT indexChanged();
}

bool CountdownNewWidgetState::isRunning() const
{
    return _timer && _timer->isActive();
}

QString CountdownNewWidgetState::_formatTime(int seconds)
{
    return time_text::paddedMinutesSeconds(seconds);
}

int CountdownNewWidgetState::timeLimit(const Json &item)
{
    const std::optional<qint64> limit = json::integer(json::member(item, "total_time_limit"));
    if (!limit)
        return 0;
    // Clamped before the cast, so 3000000000 becomes 2147483647 instead of wrapping round to a
    // negative count.
    return int(std::clamp<qint64>(*limit, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void CountdownNewWidgetState::start()
{
    if (_started)
        return;
    _started = true;
    const Json &item = ProviderCreate::get<LessonNewProvider>()->knowledgeItem(_index);
    qDebug().noquote() << "totalTime==" +
                              QString::fromStdString(json::dump(json::member(item, "total_time_limit")));
    _remainingSeconds = timeLimit(item);
    Q_EMIT remainingSecondsChanged();
    _startTimer();
}

void CountdownNewWidgetState::_startTimer()
{
    _timer = Scheduler::instance().every(this, 1s, [this] { tick(); });
    Q_EMIT runningChanged();
}

void CountdownNewWidgetState::tick()
{
    // The timer stops one tick after zero is reached: a limit of 2 gives 1, then 0, and the third
    // tick cancels. A limit of 0 or less stops on the first tick with its value unchanged.
    if (_remainingSeconds < 1) {
        _timer->cancel();
        Q_EMIT runningChanged();
        return;
    }
    --_remainingSeconds;
    Q_EMIT remainingSecondsChanged();
}

void CountdownNewWidgetState::regardAnswer()
{
    LessonNewProvider &holder = *ProviderCreate::get<LessonNewProvider>();
    if (!holder.knowledgeItem(_index).is_object())
        return;
    // A copy, so the videos reference below stays valid while the holder's calls change the lesson
    // data.
    const Json first = json::element(json::member(holder.knowledgeItem(_index), "data"), 0);
    qDebug().noquote() << "点击了对答案===" + QString::fromStdString(json::dump(first));
    // An exercise without questions has nothing for the AI teacher: only the review opens.
    if (first.is_object()) {
        holder.setTabIndex(1);
        const Json &videos = json::member(first, "question_video");
        if (videos.is_array() && !videos.empty())
            holder.selectVideoAIEnable(_index, 0, 0);
        else
            holder.selectVideoAIEnable2(_index, 0);
        holder.cleanAiData();
        holder.changeAiType(1);
    }
    // Fetched afresh after the calls above, so that writing the whole item back does not undo a
    // change they made to it.
    Json item = holder.knowledgeItem(_index);
    item["selectedRegardAnswer"] = true;
    holder.changeVideoUrls(_index, item);
}

#include "moc_countdown_new_widget_state.cpp"
