/*
 * Observes the navigator for its whole lifetime and turns the pop or removal of one watched route
 * into left().
 */
#include "pages/BreakthroughPractice/route_leave_watch.h"

RouteLeaveWatch::RouteLeaveWatch(QObject *parent) : QObject(parent)
{
    Navigator::instance().addObserver(this);
}

RouteLeaveWatch::~RouteLeaveWatch()
{
    Navigator::instance().removeObserver(this);
}

void RouteLeaveWatch::watch(quint64 routeId)
{
    _routeId = routeId;
}

void RouteLeaveWatch::didPop(const NavRoute &route, const NavRoute *)
{
    check(route);
}

void RouteLeaveWatch::didRemove(const NavRoute &route, const NavRoute *)
{
    check(route);
}

void RouteLeaveWatch::check(const NavRoute &route)
{
    // 0 stands for no watched route, so nothing is emitted until watch() names one.
    if (_routeId != 0 && route.id == _routeId)
        Q_EMIT left();
}

#include "moc_route_leave_watch.cpp"
