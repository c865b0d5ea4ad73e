#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The named routes of the application: for each, the QML page type it shows and the
// arguments its builder checks, in checking order.
class RouteTable
{
public:
    enum class ArgType { Int, IntOrNone, Bool, Text, List };

    struct Arg
    {
        QString key;
        ArgType type;
        bool passedOn; // whether the page receives it (as a property of the same name)
    };

    struct Route
    {
        QString name;
        QString pageType;
        QList<Arg> args;
    };

    static const QList<Route> &routes();
    static const Route *find(const QString &name);

    // Checks `arguments` against the route's row and gives the page's initial properties.
    // Returns false with a type error in `error` when the route is unknown or a value fails.
    static bool build(const QString &name, const Json &arguments, QVariantMap *properties, QString *error);
};
