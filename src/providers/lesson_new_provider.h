#pragma once

#include "base/provider.h"

// State of the lesson page: lesson data, playlist, resume position, AI chat.
class LessonNewProvider : public Provider
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static LessonNewProvider *create(QQmlEngine *, QJSEngine *);

private:
    friend class ProviderCreate;
    LessonNewProvider() = default;
};
