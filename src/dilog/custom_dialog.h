#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <functional>

class ScheduledTimer;

// The named arguments of showCustomDialog, with their defaults.
struct CustomDialogArgs
{
    bool cancelAutoClose = true;
    bool comfirmAutoClose = false;
    bool isOnlyConfirm = false;
    std::function<void()> onCancel;
    int time = 0;
    bool timeCutdown = false;
};

// The state of one open custom dialog: its texts, its callbacks, the countdown, the opening
// and closing motion, and the close that runs once.
class CustomDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showCustomDialog")
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString content READ content CONSTANT)
    Q_PROPERTY(QString image READ image CONSTANT)
    Q_PROPERTY(QString imageUrl READ imageUrl CONSTANT)
    Q_PROPERTY(bool isOnlyConfirm READ isOnlyConfirm CONSTANT)
    Q_PROPERTY(bool timeCutdown READ timeCutdown CONSTANT)
    Q_PROPERTY(bool showClose READ showClose CONSTANT)
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
    Q_PROPERTY(qreal bodyScale READ bodyScale NOTIFY frame)
    Q_PROPERTY(qreal barrierOpacity READ barrierOpacity NOTIFY frame)
    Q_PROPERTY(bool animating READ animating NOTIFY frame)
public:
    static constexpr int openDurationMs = 1000;
    static constexpr int closeDurationMs = 300;
    static constexpr qreal barrierMaxOpacity = 0.7;

    CustomDialogState(QString cancelText, QString confirmText, QString content,
                      std::function<void()> onConfirm, QString image, CustomDialogArgs args);
    ~CustomDialogState() override;

    // The state of the open dialog on that route, or nullptr.
    static CustomDialogState *forRoute(quint64 routeId);

    quint64 routeId() const { return _routeId; }
    // Binds the state to its route: it stops acting once the route is gone, and is deleted
    // with the route's view (or at once when the route has none).
    void attach(quint64 routeId);

    QString cancelText() const { return _cancelText; }
    QString confirmText() const { return _confirmText; }
    QString content() const { return _content; }
    QString image() const { return _image; }
    QString imageUrl() const;
    bool isOnlyConfirm() const { return _args.isOnlyConfirm; }
    bool timeCutdown() const { return _args.timeCutdown; }
    bool cancelAutoClose() const { return _args.cancelAutoClose; }
    bool comfirmAutoClose() const { return _args.comfirmAutoClose; }
    // Hidden only in the one-button form without a countdown.
    bool showClose() const { return !_args.isOnlyConfirm || _args.timeCutdown; }
    int remaining() const { return _remaining; }
    bool closing() const { return _closing; }
    bool countdownRunning() const;

    // The body's scale and the dark layer's opacity now: a springy opening over a second
    // (the layer reaching its full 0.7 after the first 300 ms), a straight shrink over
    // 300 ms when closing (the layer fading only in its last 90 ms).
    qreal bodyScale() const;
    qreal barrierOpacity() const;
    bool animating() const;
    // Asks the view to redraw (every frame while it animates).
    Q_INVOKABLE void tick() { Q_EMIT frame(); }

    // Starts the countdown (when asked for and `time` is above 0).
    void startTimer();

    // The confirm button, and the close control while a countdown is shown.
    Q_INVOKABLE void _handleConfirm();
    // The cancel button, a tap beside a two-button dialog, its close control.
    Q_INVOKABLE void _handleCancel();
    // The countdown's expiry: onCancel, without closing.
    void _handleCancel2();
    // Runs the closing animation, then removes this dialog's own route. Runs once.
    Q_INVOKABLE void close();
    // The close control at the top right.
    Q_INVOKABLE void closeControlTapped();
    // A tap on the dark layer beside the body.
    Q_INVOKABLE void barrierTapped();

Q_SIGNALS:
    void remainingChanged();
    void closingChanged();
    void frame();

private:
    void tick1s();
    void routeGone();
    qreal controllerValue() const;

    QString _cancelText;
    QString _confirmText;
    QString _content;
    QString _image;
    std::function<void()> _onConfirm;
    CustomDialogArgs _args;
    quint64 _routeId = 0;
    int _remaining = 0;
    bool _closing = false;
    bool _gone = false;
    bool _hasView = false;
    qint64 _openedAt = 0;
    qint64 _closingAt = 0;
    qreal _closeFrom = 1;
    QPointer<ScheduledTimer> _countdown;
    QMetaObject::Connection _stackWatch;
};

// Opens the modal custom dialog as an unnamed route over the current page. Returns the
// dialog's route id (0 when it could not be opened).
quint64 showCustomDialog(const QString &cancelText, const QString &confirmText, const QString &content,
                         QObject *context, std::function<void()> onConfirm, const QString &image,
                         CustomDialogArgs args = {});
