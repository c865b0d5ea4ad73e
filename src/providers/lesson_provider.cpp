#include "providers/lesson_provider.h"

#include "base/provider_create.h"

LessonProvider *LessonProvider::create(QQmlEngine *, QJSEngine *) { return exposeToQml(ProviderCreate::get<LessonProvider>()); }
