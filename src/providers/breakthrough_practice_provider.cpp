#include "providers/breakthrough_practice_provider.h"

#include "base/provider_create.h"

BreakthroughPracticeProvider *BreakthroughPracticeProvider::create(QQmlEngine *, QJSEngine *) { return exposeToQml(ProviderCreate::get<BreakthroughPracticeProvider>()); }
