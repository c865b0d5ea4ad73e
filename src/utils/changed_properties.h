#pragma once

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>
#include <vector>

// For a holder that learns of its changes as one batch: emits the NOTIFY signal of each
// property whose value differs from the one last told, and nothing for the rest, so a view
// re-evaluates only the bindings whose values changed. Every property of the owner's own class
// with a NOTIFY signal other than those named in `skip` is followed.
class ChangedProperties
{
public:
    ChangedProperties(QObject *owner, std::initializer_list<const char *> skip = {}) : _owner(owner)
    {
        const QMetaObject *meta = owner->metaObject();
        std::vector<int> skipped;
        for (const char *signal : skip)
            skipped.push_back(meta->indexOfSignal(QMetaObject::normalizedSignature(signal).constData()));
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.hasNotifySignal() ||
                std::find(skipped.begin(), skipped.end(), property.notifySignalIndex()) != skipped.end())
                continue;
            _followed.push_back({property, property.read(owner)});
        }
    }

    // Reads every followed property; tells those that changed.
    void tell()
    {
        for (Followed &f : _followed) {
            QVariant now = f.property.read(_owner);
            if (now == f.told)
                continue;
            f.told = std::move(now);
            f.property.notifySignal().invoke(_owner, Qt::DirectConnection);
        }
    }

private:
    struct Followed
    {
        QMetaProperty property;
        QVariant told;
    };
    QObject *_owner;
    std::vector<Followed> _followed;
};
