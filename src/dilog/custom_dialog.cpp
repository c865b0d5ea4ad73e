#include "dilog/custom_dialog.h"

#include "routes/navigator.h"
#include "utils/scheduler.h"

#include <QHash>

namespace {
QHash<quint64, CustomDialogState *> &openDialogs()
{
    static QHash<quint64, CustomDialogState *> dialogs;
    return dialogs;
}
} // namespace

CustomDialogState::CustomDialogState(QString cancelText, QString confirmText, QString content,
                                     std::function<void()> onConfirm, QString image, CustomDialogArgs args)
    : _cancelText(std::move(cancelText)), _confirmText(std::move(confirmText)), _content(std::move(content)),
      _image(std::move(image)), _onConfirm(std::move(onConfirm)), _args(std::move(args))
{
}

CustomDialogState::~CustomDialogState()
{
    if (_routeId)
        openDialogs().remove(_routeId);
}

CustomDialogState *CustomDialogState::forRoute(quint64 routeId) { return openDialogs().value(routeId); }

void CustomDialogState::attach(quint64 routeId)
{
    _routeId = routeId;
    openDialogs().insert(routeId, this);
    // The state goes with its route, however the route is taken away.
    connect(&Navigator::instance(), &Navigator::stackChanged, this, [this] {
        if (!Navigator::instance().contains(_routeId))
            deleteLater();
    });
}

void CustomDialogState::startTimer()
{
    if (!_args.timeCutdown || _args.time <= 0)
        return;
    _remaining = _args.time;
    _countdown = Scheduler::instance().every(this, std::chrono::seconds(1), [this] { tick(); });
}

void CustomDialogState::tick()
{
    if (_remaining > 0) {
        --_remaining;
        Q_EMIT remainingChanged();
    } else {
        _handleCancel2();
    }
}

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
    if (_args.onCancel)
        _args.onCancel();
}

void CustomDialogState::close()
{
    if (_closing)
        return;
    _closing = true;
    // A closing dialog can no longer expire.
    if (_countdown)
        _countdown->cancel();
    Q_EMIT closingChanged();
    Scheduler::instance().after(this, std::chrono::milliseconds(closeDurationMs), [this] {
        Navigator::instance().removeRoute(_routeId);
    });
}

quint64 showCustomDialog(const QString &cancelText, const QString &confirmText, const QString &content, QObject *,
                         std::function<void()> onConfirm, const QString &image, CustomDialogArgs args)
{
    auto *state = new CustomDialogState(cancelText, confirmText, content, std::move(onConfirm), image, std::move(args));
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    state->startTimer();
    const quint64 id =
        Navigator::instance().showDialog(QStringLiteral("CustomDialog"), {{QStringLiteral("dialog"), QVariant::fromValue(state)}});
    if (!id) {
        delete state;
        return 0;
    }
    state->attach(id);
    return id;
}
