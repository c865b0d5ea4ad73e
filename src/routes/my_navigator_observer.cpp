/*
 * Tells the service of page changes through "tick" calls: "enter" before a route is pushed, "exit"
 * when one is popped. The current page and its arguments are shared state, replaced on push, pop
 * and replace; the arguments serve any report that is given none. Replacing a route or changing
 * the top one sends no report. Each report carries the arguments as plain text and again as JSON
 * records made from that text.
 */
#include "routes/my_navigator_observer.h"

#include "base/storage_service.h"
#include "utils/agent.h"

#include <QDebug>

MyNavigatorObserver &MyNavigatorObserver::instance()
{
    static MyNavigatorObserver observer;
    return observer;
}

// Unset arguments make a later report without its own send empty options.
void MyNavigatorObserver::reset()
{
    _currentPage.reset();
    _currentArguments.reset();
}

QString MyNavigatorObserver::argumentsText(const Json &arguments)
{
    return json::displayText(arguments);
}

void MyNavigatorObserver::makeCurrent(const NavRoute &route)
{
    _currentPage = route.nameOr(QString());
    _currentArguments = argumentsText(route.arguments);
}

// The report leaves on the push itself: making the page's view may take most of a second.
void MyNavigatorObserver::willPush(const NavRoute &route, const NavRoute *previous)
{
    QString page = route.nameOr(QString());
    qDebug().noquote() << QStringLiteral("页面跳转：") +
                              (previous ? previous->nameOr(QStringLiteral("null")) : QStringLiteral("null")) +
                              QStringLiteral(" -> ") + page;
    // An unnamed route over a page named "home" is reported as "home-dialog".
    if (previous && previous->name && page.isEmpty())
        page = *previous->name + QStringLiteral("-dialog");
    // The route's own arguments are passed, because the current ones still belong to the page
    // below until `didPush`.
    chargeTick(QStringLiteral("enter"), page, argumentsText(route.arguments));
}

void MyNavigatorObserver::didPush(const NavRoute &route, const NavRoute *)
{
    makeCurrent(route);
}

void MyNavigatorObserver::didPop(const NavRoute &route, const NavRoute *previous)
{
    if (previous)
        makeCurrent(*previous);
    QString page;
    // A name, even an empty one, is taken as it is; only an unnamed route borrows the name of the
    // page below.
    if (route.name)
        page = *route.name;
    else if (previous && !previous->nameOr(QString()).isEmpty())
        page = *previous->name + QStringLiteral("-dialog");
    chargeTick(QStringLiteral("exit"), page);
}

void MyNavigatorObserver::didReplace(const NavRoute *newRoute, const NavRoute *)
{
    if (newRoute)
        makeCurrent(*newRoute);
}

void MyNavigatorObserver::didChangeTop(const NavRoute &top, const NavRoute *previousTop)
{
    qDebug().noquote() << QStringLiteral("页面置顶：") +
                              (previousTop ? previousTop->nameOr(QStringLiteral("null"))
                                           : QStringLiteral("null")) +
                              QStringLiteral(" -> ") + top.nameOr(QStringLiteral("null"));
}

// Quotes a flat map by text replacement: "{a: 1, b: 2}" parses to a and b with the texts " 1" and
// " 2", the space after the colon staying in the value. A nested map, or a value with a colon such
// as "{t: 12:30}", does not parse and gives "{}", as does empty text.
QString MyNavigatorObserver::recordsOf(const QString &text)
{
    QString s = text;
    s.replace(u'{', QStringLiteral("{\""));
    s.replace(u'}', QStringLiteral("\"}"));
    // Only a comma followed by a space separates entries; a bare comma stays inside its value.
    s.replace(QStringLiteral(", "), QStringLiteral("\", \""));
    s.replace(u':', QStringLiteral("\": \""));
    s.replace(u',', QStringLiteral(", "));
    Json decoded;
    QString error;
    if (!json::parse(s.toUtf8(), decoded, &error)) {
        qDebug().noquote() << QStringLiteral("简单转换失败: ") + error;
        return QStringLiteral("{}");
    }
    if (!decoded.is_object()) {
        qDebug().noquote() << QStringLiteral("简单转换失败: the arguments are not a map");
        return QStringLiteral("{}");
    }
    return json::qs(json::dump(decoded));
}

QString MyNavigatorObserver::_simpleConvertToValidJson(const QString &text)
{
    if (text.contains(QStringLiteral("lessonsStatus"))) {
        // "{id: 5, lessonsStatus: [1]}" is cut to "{id: 5" and closed again. Entries after the
        // list go with it, and a list that comes first has no leading comma to cut at.
        const qsizetype cut = text.indexOf(QStringLiteral(", lessonsStatus"));
        if (cut < 0) {
            qDebug().noquote() << QStringLiteral("简单转换失败: no \", lessonsStatus\" to cut at");
            return QStringLiteral("{}");
        }
        return recordsOf(text.left(cut) + u'}');
    }
    return recordsOf(text);
}

Json MyNavigatorObserver::reportParams(qint64 loginId, const QString &type, const QString &deviceId,
                                       const QString &page, const QString &options, const QString &records)
{
    Json params = Json::object();
    params["id"] = loginId;
    params["type"] = json::str(type);
    params["device_id"] = json::str(deviceId);
    params["page"] = json::str(page);
    params["options"] = json::str(options);
    params["records"] = json::str(records);
    return params;
}

void MyNavigatorObserver::chargeTick(const QString &type, const QString &page,
                                     const std::optional<QString> &given)
{
    SettingsStore &sp = StorageService::sp();
    const qint64 loginId = sp.getInt(QStringLiteral("loginId")).value_or(0);
    const QString deviceId = sp.getString(QStringLiteral("device_uuid")).value_or(QString());
    // An empty text that was given is kept; only an absent one falls back to the current
    // arguments. The options go out uncut, and just the records lose the list.
    const QString options = given ? *given : _currentArguments.value_or(QString());
    const Json params =
        reportParams(loginId, type, deviceId, page, options, _simpleConvertToValidJson(options));
    Agent::instance().asyncCall(QStringLiteral("tick"), params, this, [](const Json &result) {
        qDebug().noquote() << QStringLiteral("pageTick==") + json::qs(json::dump(result));
    });
}

#include "moc_my_navigator_observer.cpp"
