#include "providers/lesson_new_provider.h"

#include "base/provider_create.h"

LessonNewProvider *LessonNewProvider::create(QQmlEngine *, QJSEngine *) { return exposeToQml(ProviderCreate::get<LessonNewProvider>()); }
