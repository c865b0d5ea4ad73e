/*
 * Carries one request through three stages: bringIntoView() notes the index and waits for a frame,
 * afterFrame() starts the delay, and scroll() measures the card and starts the glide. A new
 * request drops the pending frame connection and timer, so the latest index wins. A glide already
 * moving runs on until scroll() replaces it.
 */
#include "components/breakthrough_practice/answer_list_scroller.h"

#include "utils/scheduler.h"

#include <QDebug>
#include <QQuickWindow>
#include <algorithm>

AnswerListScroller::AnswerListScroller(QObject *parent) : QObject(parent)
{
    _glide.setPropertyName("contentY");
    _glide.setDuration(glideMs);
    _glide.setEasingCurve(QEasingCurve::InOutCubic);
}

AnswerListScroller::~AnswerListScroller()
{
    disconnect(_frame);
    if (_timer)
        _timer->cancel();
}

void AnswerListScroller::setList(QQuickItem *list)
{
    if (_list == list)
        return;
    _list = list;
    _glide.stop();
    _glide.setTargetObject(list);
    Q_EMIT listChanged();
}

bool AnswerListScroller::busy() const
{
    return _frame || (_timer && _timer->isActive()) || _glide.state() == QAbstractAnimation::Running;
}

bool AnswerListScroller::delayRunning() const
{
    return _timer && _timer->isActive();
}

void AnswerListScroller::bringIntoView(int index)
{
    if (!_list || !_list->window())
        return;
    _index = index;
    disconnect(_frame);
    if (_timer)
        _timer->cancel();
    // With a threaded render loop frameSwapped comes from the render thread; queueing brings
    // afterFrame() to this object's thread.
    _frame = connect(_list->window(), &QQuickWindow::frameSwapped, this, &AnswerListScroller::afterFrame,
                     Qt::QueuedConnection);
    // An idle window may draw nothing, so a frame is requested to make the swap happen.
    _list->window()->update();
}

void AnswerListScroller::afterFrame()
{
    // The signal fires for every frame; disconnecting makes this a single shot.
    disconnect(_frame);
    _frame = {};
    if (_timer)
        _timer->deleteLater();
    _timer = Scheduler::instance().after(this, delay, [this] { scroll(); });
}

qreal AnswerListScroller::targetY(qreal cardTop, qreal viewHeight, qreal minY, qreal maxY)
{
    // With a card at 500 and a view of 600 the target is 500 - 60 = 440, or 400 if maxY is 400.
    // The inner max keeps the bounds in order when the content is shorter than the view, as
    // std::clamp requires.
    return std::clamp(cardTop - alignment * viewHeight, minY, std::max(minY, maxY));
}

void AnswerListScroller::scroll()
{
    if (!_list)
        return;
    QQuickItem *card = nullptr;
    if (!QMetaObject::invokeMethod(_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, card),
                                   Q_ARG(int, _index))) {
        qDebug().noquote() << "滚动到item时出错: " + QStringLiteral("the list cannot find its cards");
        return;
    }
    // The card has gone out of the list's made items: nothing to bring.
    if (!card)
        return;
    // Measured only now, since the card's layout may have changed during the wait.
    const qreal height = _list->height();
    const qreal originY = _list->property("originY").toReal();
    const qreal contentHeight = _list->property("contentHeight").toReal();
    const qreal topMargin = _list->property("topMargin").toReal();
    const qreal bottomMargin = _list->property("bottomMargin").toReal();
    const qreal minY = originY - topMargin;
    const qreal maxY = originY + contentHeight + bottomMargin - height;
    _glide.stop();
    // Read after stop(), so an interrupted glide continues from where the list stands.
    _glide.setStartValue(_list->property("contentY"));
    _glide.setEndValue(targetY(card->y(), height, minY, maxY));
    _glide.start();
}

#include "moc_answer_list_scroller.cpp"
