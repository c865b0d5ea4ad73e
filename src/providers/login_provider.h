#pragma once

#include "base/provider.h"

// The sign-in holder: idle countdown and the signed-in period.
class LoginProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using Provider::Provider;
    static LoginProvider *create(QQmlEngine *, QJSEngine *);
};
