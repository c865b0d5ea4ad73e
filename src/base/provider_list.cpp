#include "base/provider_create.h"

// The one file of base/ that knows the holders above it: the registry makes them from here.
#include "providers/breakthrough_practice_provider.h"
#include "providers/lesson_new_provider.h"
#include "providers/lesson_provider.h"
#include "providers/login_provider.h"
#include "providers/review_book_provider.h"
#include "providers/update_provider.h"

template <class T> ProviderCreate::Registration ProviderCreate::registration()
{
    // QML would make a second instance of a singleton it can construct itself.
    static_assert(!std::is_default_constructible_v<T>, "holders are made by ProviderCreate only");
    return {QString::fromLatin1(T::staticMetaObject.className()),
            [] { return static_cast<QObject *>(new T); }};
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
