#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

// The shared state holders of the run, in registration order. Each is created at its first
// look-up and then lives until the registry is torn down.
class ProviderCreate
{
public:
    struct Registration
    {
        QString name;
        std::function<QObject *()> create;
    };

    static const QList<Registration> &providers();
    static ProviderCreate &instance();

    QObject *lookup(const QString &name);
    bool isCreated(const QString &name) const { return _created.contains(name); }
    // Destroys every holder made so far, last made first (end of the run, tests).
    void reset();

    template <class T> static T *get()
    {
        return static_cast<T *>(instance().lookup(QString::fromLatin1(T::staticMetaObject.className())));
    }

private:
    template <class T> static Registration registration();

    QHash<QString, QObject *> _created;
    QList<QObject *> _order;
};
