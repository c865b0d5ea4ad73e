#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QRectF>

class ScheduledTimer;

// The box one toast is drawn in.
struct ToastBox
{
    qreal width;
    qreal height;
    QString background; // asset path, stretched to fill the box
};

// The toasts on screen, newest last. Each stays for its whole display time, whatever
// happens to the page under it, and then leaves by itself. The root window draws them over
// every route; they never take input.
class ToastModel : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
public:
    enum Role {
        MessageRole = Qt::UserRole + 1,
        DurationRole,
        RightRole,
        TopRole,
        NoInitRole,
        SerialRole,
        ShownAtRole
    };

    struct Entry
    {
        quint64 serial;
        QString msg;
        int duration;
        qreal right;
        qreal top;
        bool noInit;
        qint64 shownAt; // scheduler time, ms since the epoch
    };

    // Messages up to this many UTF-16 units get the short box.
    static constexpr int shortLength = 6;

    static ToastModel &instance();
    static ToastModel *create(QQmlEngine *, QJSEngine *);

    void add(const QString &msg, int duration, qreal right, qreal top, bool noInit);
    const QList<Entry> &entries() const { return _entries; }
    void clear();

    // The box of a message: scaled by the width factor for Toast, fixed for ToastNoInit.
    static ToastBox box(const QString &msg, bool noInit, qreal scaleWidth);
    // Where the box stands in a window `windowWidth` wide: centred in the span that ends
    // `right` design units (scaled by the width factor) before the right edge, `top` pixels
    // down.
    static QRectF geometry(const QString &msg, bool noInit, qreal right, qreal top, qreal windowWidth,
                           qreal scaleWidth);
    // The box's scale and opacity `elapsedMs` into a display time of `duration`: it springs
    // open over the first quarter and fades over the last.
    static qreal scaleAt(qint64 elapsedMs, int duration);
    static qreal opacityAt(qint64 elapsedMs, int duration);

    // For the views.
    Q_INVOKABLE QRectF place(const QString &msg, bool noInit, qreal right, qreal top, qreal windowWidth,
                             qreal scaleWidth) const;
    Q_INVOKABLE QString background(const QString &msg) const { return box(msg, true, 1).background; }
    Q_INVOKABLE qreal elapsedSince(qreal shownAt) const;
    Q_INVOKABLE qreal scaleOf(qreal elapsedMs, int duration) const
    {
        return scaleAt(qint64(elapsedMs), duration);
    }
    Q_INVOKABLE qreal opacityOf(qreal elapsedMs, int duration) const
    {
        return opacityAt(qint64(elapsedMs), duration);
    }
    // Toast.show and ToastNoInit.show for pages written in QML.
    Q_INVOKABLE void show(const QString &msg, int duration = 4000, qreal right = 0, qreal top = 100);
    Q_INVOKABLE void showNoInit(const QString &msg);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Only instance() makes one: a default-constructible singleton would get a second,
    // separate instance from the QML engine.
    ToastModel() = default;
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
    static void show(QObject *context, const QString &msg, int duration = 4000, qreal right = 0,
                     qreal top = 100);
};

// The sign-in page's toast: a fixed box, 4000 milliseconds, no options.
class ToastNoInit
{
public:
    static void show(QObject *context, const QString &msg);
};
