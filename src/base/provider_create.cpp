#include "base/provider_create.h"

#include "providers/breakthrough_practice_provider.h"
#include "providers/lesson_new_provider.h"
#include "providers/lesson_provider.h"
#include "providers/login_provider.h"
#include "providers/review_book_provider.h"
#include "providers/update_provider.h"

template <class T>
ProviderCreate::Registration ProviderCreate::registration()
{
    // QML would make a second instance of a singleton it can construct itself.
    static_assert(!std::is_default_constructible_v<T>, "holders are made by ProviderCreate only");
    return {QString::fromLatin1(T::staticMetaObject.className()), [] { return static_cast<QObject *>(new T); }};
}

const QList<ProviderCreate::Registration> &ProviderCreate::providers()
{
    static const QList<Registration> list{
        registration<LoginProvider>(),
        registration<LessonProvider>(),
        registration<ReviewBookProvider>(),
        registration<UpdateProvider>(),
        registration<BreakthroughPracticeProvider>(),
        registration<LessonNewProvider>(),
    };
    return list;
}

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
