#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

class ScheduledTimer;

// The toasts on screen, newest last. Each stays for its whole display time, whatever
// happens to the page under it, and then leaves by itself. The root window draws them over
// every route; they never take input.
class ToastModel : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
public:
    enum Role { MessageRole = Qt::UserRole + 1, DurationRole, RightRole, TopRole, NoInitRole, SerialRole };

    struct Entry
    {
        quint64 serial;
        QString msg;
        int duration;
        qreal right;
        qreal top;
        bool noInit;
    };

    static ToastModel &instance();
    static ToastModel *create(QQmlEngine *, QJSEngine *);

    void add(const QString &msg, int duration, qreal right, qreal top, bool noInit);
    const QList<Entry> &entries() const { return _entries; }
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    ToastModel() = default; // one for the run: QML must not make its own
    void remove(quint64 serial);

    QList<Entry> _entries;
    quint64 _nextSerial = 1;
};

// The toast of every page from the home page on: its box follows the screen scaling.
class Toast
{
public:
    // `right`: design units between the toast's span and the window's right edge.
    // `top`: logical pixels below the top of the window.
    static void show(QObject *context, const QString &msg, int duration = 4000, qreal right = 0, qreal top = 100);
};

// The sign-in page's toast: a fixed box, 4000 milliseconds, no options.
class ToastNoInit
{
public:
    static void show(QObject *context, const QString &msg);
};
