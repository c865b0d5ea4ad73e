#include "components/toast.h"

#include "utils/scheduler.h"

ToastModel &ToastModel::instance()
{
    static ToastModel model;
    return model;
}

ToastModel *ToastModel::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ToastModel::add(const QString &msg, int duration, qreal right, qreal top, bool noInit)
{
    const quint64 serial = _nextSerial++;
    beginInsertRows(QModelIndex(), int(_entries.size()), int(_entries.size()));
    _entries.append({serial, msg, duration, right, top, noInit});
    endInsertRows();
    Scheduler::instance().after(this, std::chrono::milliseconds(qMax(0, duration)), [this, serial] { remove(serial); });
}

void ToastModel::remove(quint64 serial)
{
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

int ToastModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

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
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastModel::roleNames() const
{
    return {{MessageRole, "msg"},     {DurationRole, "duration"}, {RightRole, "right"},
            {TopRole, "top"},         {NoInitRole, "noInit"},     {SerialRole, "serial"}};
}

void Toast::show(QObject *, const QString &msg, int duration, qreal right, qreal top)
{
    ToastModel::instance().add(msg, duration, right, top, false);
}

void ToastNoInit::show(QObject *, const QString &msg) { ToastModel::instance().add(msg, 4000, 0, 100, true); }
