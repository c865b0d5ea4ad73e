#pragma once

#include "base/provider.h"

// State of the review book.
class ReviewBookProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ReviewBookProvider *create(QQmlEngine *, QJSEngine *);

private:
    friend class ProviderCreate;
    ReviewBookProvider() = default;
};
