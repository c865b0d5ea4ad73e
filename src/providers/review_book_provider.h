#pragma once

#include "base/provider.h"

// State of the review book.
class ReviewBookProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using Provider::Provider;
    static ReviewBookProvider *create(QQmlEngine *, QJSEngine *);
};
