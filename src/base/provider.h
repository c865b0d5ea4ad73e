#pragma once

#include <QObject>
#include <QQmlEngine>

// A change-notifying state holder. A member that changes state calls notifyListeners() once,
// at its end; listeners hear about it on the next turn of the event loop, once however many
// changes that turn made, so a view never sees a half-made state.
class Provider : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();

protected:
    void notifyListeners();

private:
    bool _notifyPending = false;
};

// Hands a holder to the QML engine without giving it away.
template <class T> T *exposeToQml(T *holder)
{
    QJSEngine::setObjectOwnership(holder, QJSEngine::CppOwnership);
    return holder;
}
