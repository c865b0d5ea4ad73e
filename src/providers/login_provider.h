#pragma once

#include "base/provider.h"

// The sign-in holder: idle countdown and the signed-in period.
class LoginProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static LoginProvider *create(QQmlEngine *, QJSEngine *);

private:
    friend class ProviderCreate;
    LoginProvider() = default;
};
