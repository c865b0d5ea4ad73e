#include "providers/update_provider.h"

#include "base/provider_create.h"

UpdateProvider *UpdateProvider::create(QQmlEngine *, QJSEngine *) { return exposeToQml(ProviderCreate::get<UpdateProvider>()); }
