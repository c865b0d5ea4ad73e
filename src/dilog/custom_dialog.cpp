/*
 * Runs a modal dialog from opening to removal. showCustomDialog makes the state, starts its
 * countdown, pushes the route and then attaches the state to it. Buttons, taps and expiry go
 * through handlers that do nothing once _closing is set. close() plays the shrink before removing
 * the route, and routeGone() does the final clean-up when the route has left the stack. Motion is
 * computed from clock times on each read, so no animation value is stored between frames.
 */
#include "dilog/custom_dialog.h"

#include "components/motion.h"
#include "routes/navigator.h"
#include "utils/scheduler.h"

#include <QHash>

namespace {
// Open dialogs by route id. The map doesn't own them: routeGone() and the destructor take entries
// out.
QHash<quint64, CustomDialogState *> &openDialogs()
{
    static QHash<quint64, CustomDialogState *> dialogs;
    return dialogs;
}

qint64 nowMs()
{
    return Scheduler::instance().now().toMSecsSinceEpoch();
}
} // namespace

CustomDialogState::CustomDialogState(QString cancelText, QString confirmText, QString content,
                                     std::function<void()> onConfirm, QString image, CustomDialogArgs args)
    : _cancelText(std::move(cancelText)), _confirmText(std::move(confirmText)), _content(std::move(content)),
      _image(std::move(image)), _onConfirm(std::move(onConfirm)), _args(std::move(args)), _openedAt(nowMs())
{}

CustomDialogState::~CustomDialogState()
{
    // Id 0 means never attached. The comparison keeps this state from removing an entry that
    // belongs to another.
    if (_routeId && openDialogs().value(_routeId) == this)
        openDialogs().remove(_routeId);
}

CustomDialogState *CustomDialogState::forRoute(quint64 routeId)
{
    return openDialogs().value(routeId);
}

void CustomDialogState::attach(quint64 routeId)
{
    _routeId = routeId;
    openDialogs().insert(routeId, this);
    // However the route is taken away (closed here, or replaced by the caller's navigation),
    // the dialog stops acting at once; the state itself goes with the view that shows it.
    _stackWatch = connect(&Navigator::instance(), &Navigator::stackChanged, this, [this] {
        if (!Navigator::instance().contains(_routeId))
            routeGone();
    });
    const NavEntry *entry = Navigator::instance().entry(routeId);
    if (entry && entry->view) {
        // Decides who deletes the state: the view's destruction when there is a view, otherwise
        // routeGone().
        _hasView = true;
        connect(entry->view.data(), &QObject::destroyed, this, &QObject::deleteLater);
    }
}

void CustomDialogState::routeGone()
{
    // Disconnected first, so later stack changes can't run this clean-up again.
    disconnect(_stackWatch);
    _gone = true;
    if (_countdown)
        _countdown->cancel();
    // After close() the flag is already set, so closingChanged isn't sent twice.
    if (!_closing) {
        _closing = true;
        _closingAt = nowMs();
        _closeFrom = 0; // nothing left to animate: the route has no view any more
        Q_EMIT closingChanged();
    }
    openDialogs().remove(_routeId);
    if (!_hasView)
        deleteLater(); // a route drawn by no host: nothing else would delete the state
}

QString CustomDialogState::imageUrl() const
{
    if (_image.isEmpty())
        return {};
    // "assets/a.png" becomes "qrc:/assets/a.png"; other paths pass unchanged.
    if (_image.startsWith(QLatin1String("assets/")))
        return QStringLiteral("qrc:/") + _image;
    return _image;
}

bool CustomDialogState::countdownRunning() const
{
    return _countdown && _countdown->isActive();
}

void CustomDialogState::startTimer()
{
    if (!_args.timeCutdown || _args.time <= 0)
        return;
    _remaining = _args.time;
    _countdown = Scheduler::instance().every(this, std::chrono::seconds(1), [this] { tick1s(); });
}

// With time 3, three ticks bring the remaining count to 2, 1 and 0, and the fourth runs the
// expiry.
void CustomDialogState::tick1s()
{
    if (_remaining > 0) {
        --_remaining;
        Q_EMIT remainingChanged();
    } else {
        _handleCancel2();
    }
}

// Progress of the motion: 0 to 1 while opening, _closeFrom down to 0 while closing. Closing from
// 0.5, it stands at 0.25 after 150 of the 300 ms.
qreal CustomDialogState::controllerValue() const
{
    const qint64 now = nowMs();
    if (_closing)
        return _closeFrom * (1.0 - motion::interval(qreal(now - _closingAt), 0, closeDurationMs));
    return motion::interval(qreal(now - _openedAt), 0, openDurationMs);
}

qreal CustomDialogState::bodyScale() const
{
    const qreal v = controllerValue();
    // The spring applies to the opening only; closing uses the plain progress.
    return _closing ? v : motion::elasticOut(v, 0.8);
}

qreal CustomDialogState::barrierOpacity() const
{
    // Full from progress 0.3 upwards. A close from 1 reaches 0.3 after 210 ms, which leaves 90 ms
    // for the fade.
    return barrierMaxOpacity * motion::interval(controllerValue(), 0.0, 0.3);
}

bool CustomDialogState::animating() const
{
    const qint64 now = nowMs();
    if (_closing)
        return !_gone && now - _closingAt < closeDurationMs;
    return now - _openedAt < openDurationMs;
}

// The callback runs before the automatic close and may call close() itself, as the second call
// then returns at once. With the default arguments nothing closes here, so the callback has to.
void CustomDialogState::_handleConfirm()
{
    if (_closing)
        return;
    if (_onConfirm)
        _onConfirm();
    if (_args.comfirmAutoClose)
        close();
}

void CustomDialogState::_handleCancel()
{
    if (_closing)
        return;
    if (_args.onCancel)
        _args.onCancel();
    if (_args.cancelAutoClose)
        close();
}

void CustomDialogState::_handleCancel2()
{
    if (_closing)
        return;
    if (_args.onCancel)
        _args.onCancel();
}

void CustomDialogState::close()
{
    if (_closing)
        return;
    // From here on no control acts any more, and a closing dialog can no longer expire.
    _closeFrom = controllerValue(); // shrinks from where the opening has got to
    _closingAt = nowMs();
    // Set only after _closeFrom is computed: controllerValue() would otherwise take its closing
    // branch and work from the old _closeFrom.
    _closing = true;
    if (_countdown)
        _countdown->cancel();
    Q_EMIT closingChanged();
    Q_EMIT frame();
    Scheduler::instance().after(this, std::chrono::milliseconds(closeDurationMs), [this] {
        // Our own route, wherever it is in the stack now; nothing when it has gone already.
        Navigator::instance().removeRoute(_routeId);
    });
}

void CustomDialogState::closeControlTapped()
{
    if (!showClose())
        return;
    // With a countdown, this control confirms instead of cancelling.
    if (_args.timeCutdown)
        _handleConfirm();
    else
        _handleCancel();
}

void CustomDialogState::barrierTapped()
{
    if (!_args.isOnlyConfirm)
        _handleCancel();
}

quint64 showCustomDialog(const QString &cancelText, const QString &confirmText, const QString &content,
                         QObject *, std::function<void()> onConfirm, const QString &image,
                         CustomDialogArgs args)
{
    auto *state =
        new CustomDialogState(cancelText, confirmText, content, std::move(onConfirm), image, std::move(args));
    // Keeps the QML engine from garbage-collecting the state; its lifetime is settled by attach().
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    state->startTimer();
    const quint64 id = Navigator::instance().showDialog(
        QStringLiteral("CustomDialog"), {{QStringLiteral("dialog"), QVariant::fromValue(state)}});
    // Without a route the state was never attached, so nothing else would delete it.
    if (!id) {
        delete state;
        return 0;
    }
    state->attach(id);
    return id;
}

#include "moc_custom_dialog.cpp"
