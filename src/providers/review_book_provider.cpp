#include "providers/review_book_provider.h"

#include "base/provider_create.h"

ReviewBookProvider *ReviewBookProvider::create(QQmlEngine *, QJSEngine *) { return exposeToQml(ProviderCreate::get<ReviewBookProvider>()); }
