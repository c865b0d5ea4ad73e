#pragma once

#include "base/provider.h"

// State of the updater, shown by the sign-in page's update strip.
class UpdateProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static UpdateProvider *create(QQmlEngine *, QJSEngine *);

private:
    friend class ProviderCreate;
    UpdateProvider() = default;
};
