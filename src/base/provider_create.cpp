/*
 * Makes each registered holder at its first look-up and answers from _created afterwards, while
 * _order records creation order for reset() to undo.
 */
#include "base/provider_create.h"

ProviderCreate &ProviderCreate::instance()
{
    static ProviderCreate registry;
    return registry;
}

QObject *ProviderCreate::lookup(const QString &name)
{
    if (QObject *existing = _created.value(name))
        return existing;
    for (const Registration &r : providers()) {
        if (r.name == name) {
            // Holders looked up by this constructor enter _order first, so reset() deletes them
            // after this one.
            QObject *holder = r.create();
            _created.insert(name, holder);
            _order.append(holder);
            return holder;
        }
    }
    qFatal("No state holder is registered under %s", qPrintable(name));
    return nullptr;
}

void ProviderCreate::reset()
{
    while (!_order.isEmpty())
        delete _order.takeLast();
    _created.clear();
}
