#pragma once

#include "base/provider.h"

// State of the earlier lesson pages.
class LessonProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static LessonProvider *create(QQmlEngine *, QJSEngine *);

private:
    friend class ProviderCreate;
    LessonProvider() = default;
};
