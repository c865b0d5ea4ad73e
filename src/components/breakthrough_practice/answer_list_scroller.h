#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickItem>
#include <chrono>

class ScheduledTimer;

// Brings a card of a list view into view after it was opened: once the next frame has been
// drawn and the card has had time to lay out its new content, the list glides so that the
// card's top sits at a tenth of the visible height. The wait and the glide belong to the
// scroller, so they end with the list.
class AnswerListScroller : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A ListView: its itemAtIndex() finds the card, its contentY is moved.
    Q_PROPERTY(QQuickItem *list READ list WRITE setList NOTIFY listChanged)
public:
    static constexpr std::chrono::milliseconds delay{150};
    static constexpr int glideMs = 300;
    static constexpr double alignment = 0.1;

    explicit AnswerListScroller(QObject *parent = nullptr);
    ~AnswerListScroller() override;

    QQuickItem *list() const { return _list; }
    void setList(QQuickItem *list);

    Q_INVOKABLE void bringIntoView(int index);
    // Where the list's contentY goes to show a card whose top is at `cardTop` (content
    // coordinates), within the scrollable range [minY, maxY].
    static qreal targetY(qreal cardTop, qreal viewHeight, qreal minY, qreal maxY);
    // Whether a glide is on its way or due.
    bool busy() const;
    // Whether the wait after the frame has begun.
    bool delayRunning() const;

Q_SIGNALS:
    void listChanged();

private:
    void afterFrame();
    void scroll();

    QPointer<QQuickItem> _list;
    int _index = -1;
    QMetaObject::Connection _frame;
    QPointer<ScheduledTimer> _timer;
    QPropertyAnimation _glide;
};
