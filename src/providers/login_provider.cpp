#include "providers/login_provider.h"

#include "base/provider_create.h"

LoginProvider *LoginProvider::create(QQmlEngine *, QJSEngine *) { return exposeToQml(ProviderCreate::get<LoginProvider>()); }
