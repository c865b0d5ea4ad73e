#pragma once

#include "base/provider.h"

// State of the reinforcement practice.
class BreakthroughPracticeProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static BreakthroughPracticeProvider *create(QQmlEngine *, QJSEngine *);

private:
    friend class ProviderCreate;
    BreakthroughPracticeProvider() = default;
};
