/*
 * Folds repeated change calls into one queued signal; the flag clears before emitting, so changes
 * made by listeners queue another.
 */
#include "base/provider.h"

void Provider::notifyListeners()
{
    if (_notifyPending)
        return;
    _notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _notifyPending = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

#include "moc_provider.cpp"
