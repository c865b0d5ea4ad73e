/*
 * Keeps one process-wide list of timed messages and works out how each looks at a given moment.
 * The static show() functions and the model's own QML entry points all end in add(), which appends
 * a row and books its removal with the scheduler, while views read the rows through data(). Box,
 * place, scale and opacity depend only on their arguments, so a view can recompute them during the
 * animation from a row's shownAt stamp. That stamp and the removal timer come from the same
 * Scheduler.
 */
#include "components/toast.h"

#include "components/motion.h"
#include "utils/scheduler.h"

ToastModel &ToastModel::instance()
{
    static ToastModel model;
    return model;
}

ToastModel *ToastModel::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the QML engine must never delete it; CppOwnership
    // keeps the engine from taking it over.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ToastModel::add(const QString &msg, int duration, qreal right, qreal top, bool noInit)
{
    // The removal timer holds this serial, not a row number, because rows shift. If a 1000 ms
    // toast sits in row 0 and a 4000 ms one in row 1, the second has moved to row 0 by the time
    // its own timer fires.
    const quint64 serial = _nextSerial++;
    beginInsertRows(QModelIndex(), int(_entries.size()), int(_entries.size()));
    _entries.append(
        {serial, msg, duration, right, top, noInit, Scheduler::instance().now().toMSecsSinceEpoch()});
    endInsertRows();
    Scheduler::instance().after(this, std::chrono::milliseconds(qMax(0, duration)),
                                [this, serial] { remove(serial); });
}

void ToastModel::remove(quint64 serial)
{
    // A serial that is not found is ignored. This happens when clear() has emptied the list while
    // removal timers were still pending.
    for (int i = 0; i < _entries.size(); ++i) {
        if (_entries[i].serial == serial) {
            beginRemoveRows(QModelIndex(), i, i);
            _entries.removeAt(i);
            endRemoveRows();
            return;
        }
    }
}

void ToastModel::clear()
{
    beginResetModel();
    _entries.clear();
    endResetModel();
}

ToastBox ToastModel::box(const QString &msg, bool noInit, qreal scaleWidth)
{
    // UTF-16 units, so each Chinese character counts one.
    const bool isShort = msg.size() <= shortLength;
    const QString background = isShort ? QStringLiteral("assets/images/toast_bg.png")
                                       : QStringLiteral("assets/images/toast_bg_long.png");
    // The fixed box ignores scaleWidth, but its background still depends on the length of the
    // message; background() relies on that.
    if (noInit)
        return {273, 91, background};
    // The height follows the width factor too, so the box keeps its shape.
    return {(isShort ? 297 : 488) * scaleWidth, 121 * scaleWidth, background};
}

QRectF ToastModel::geometry(const QString &msg, bool noInit, qreal right, qreal top, qreal windowWidth,
                            qreal scaleWidth)
{
    const ToastBox b = box(msg, noInit, scaleWidth);
    // In a window 1920 wide with right 100 and factor 1, the span is 1820, so a short box of 297
    // starts at (1820 - 297) / 2 = 761.5.
    const qreal span = windowWidth - right * scaleWidth;
    return {(span - b.width) / 2, top, b.width, b.height};
}

qreal ToastModel::scaleAt(qint64 elapsedMs, int duration)
{
    // A duration of zero or less counts as already over, which also avoids a division by zero. For
    // 4000 ms the opening takes the first 1000 ms, and the fade in opacityAt() begins at 3000 ms.
    const qreal t = duration > 0 ? qreal(elapsedMs) / duration : 1.0;
    return motion::elasticOut(motion::interval(t, 0.0, 0.25));
}

qreal ToastModel::opacityAt(qint64 elapsedMs, int duration)
{
    const qreal t = duration > 0 ? qreal(elapsedMs) / duration : 1.0;
    return 1.0 - motion::easeOut(motion::interval(t, 0.75, 1.0));
}

QRectF ToastModel::place(const QString &msg, bool noInit, qreal right, qreal top, qreal windowWidth,
                         qreal scaleWidth) const
{
    return geometry(msg, noInit, right, top, windowWidth, scaleWidth);
}

qreal ToastModel::elapsedSince(qreal shownAt) const
{
    return qreal(Scheduler::instance().now().toMSecsSinceEpoch()) - shownAt;
}

void ToastModel::show(const QString &msg, int duration, qreal right, qreal top)
{
    Toast::show(this, msg, duration, right, top);
}

void ToastModel::showNoInit(const QString &msg)
{
    ToastNoInit::show(this, msg);
}

int ToastModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant ToastModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _entries.size())
        return {};
    const Entry &e = _entries[index.row()];
    switch (role) {
    case MessageRole:
        return e.msg;
    case DurationRole:
        return e.duration;
    case RightRole:
        return e.right;
    case TopRole:
        return e.top;
    case NoInitRole:
        return e.noInit;
    case SerialRole:
        return e.serial;
    case ShownAtRole:
        // Milliseconds since the epoch lie far below 2^53, so a double holds them exactly and
        // elapsedSince() subtracts without loss.
        return qreal(e.shownAt);
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastModel::roleNames() const
{
    return {{MessageRole, "msg"},   {DurationRole, "duration"}, {RightRole, "right"},    {TopRole, "top"},
            {NoInitRole, "noInit"}, {SerialRole, "serial"},     {ShownAtRole, "shownAt"}};
}

// The context object is ignored: the toast belongs to the model, so it does not depend on the page
// that asked for it.
void Toast::show(QObject *, const QString &msg, int duration, qreal right, qreal top)
{
    ToastModel::instance().add(msg, duration, right, top, false);
}

void ToastNoInit::show(QObject *, const QString &msg)
{
    ToastModel::instance().add(msg, 4000, 0, 100, true);
}

#include "moc_toast.cpp"
