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

// The state of one open custom dialog: its texts, its callbacks, the countdown, and the
// close that runs once.
class CustomDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showCustomDialog")
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString content READ content CONSTANT)
    Q_PROPERTY(QString image READ image CONSTANT)
    Q_PROPERTY(bool isOnlyConfirm READ isOnlyConfirm CONSTANT)
    Q_PROPERTY(bool timeCutdown READ timeCutdown CONSTANT)
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
public:
    static constexpr int closeDurationMs = 300;

    CustomDialogState(QString cancelText, QString confirmText, QString content, std::function<void()> onConfirm,
                      QString image, CustomDialogArgs args);
    ~CustomDialogState() override;

    // The state of the open dialog on that route, or nullptr.
    static CustomDialogState *forRoute(quint64 routeId);

    quint64 routeId() const { return _routeId; }
    void attach(quint64 routeId);

    QString cancelText() const { return _cancelText; }
    QString confirmText() const { return _confirmText; }
    QString content() const { return _content; }
    QString image() const { return _image; }
    bool isOnlyConfirm() const { return _args.isOnlyConfirm; }
    bool timeCutdown() const { return _args.timeCutdown; }
    bool cancelAutoClose() const { return _args.cancelAutoClose; }
    bool comfirmAutoClose() const { return _args.comfirmAutoClose; }
    int remaining() const { return _remaining; }
    bool closing() const { return _closing; }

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

Q_SIGNALS:
    void remainingChanged();
    void closingChanged();

private:
    void tick();

    QString _cancelText;
    QString _confirmText;
    QString _content;
    QString _image;
    std::function<void()> _onConfirm;
    CustomDialogArgs _args;
    quint64 _routeId = 0;
    int _remaining = 0;
    bool _closing = false;
    QPointer<ScheduledTimer> _countdown;
};

// Opens the modal custom dialog as an unnamed route over the current page. Returns the
// dialog's route id (0 when it could not be opened).
quint64 showCustomDialog(const QString &cancelText, const QString &confirmText, const QString &content,
                         QObject *context, std::function<void()> onConfirm, const QString &image,
                         CustomDialogArgs args = {});
