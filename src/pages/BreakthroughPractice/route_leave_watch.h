#pragma once

#include "routes/navigator.h"

#include <QObject>

// Tells when one route leaves the navigator's stack, however it goes: popped by its back
// control or the system's, or removed from under others (a sign-out clears the stack).
class RouteLeaveWatch : public QObject, private NavigatorObserver
{
    Q_OBJECT
public:
    explicit RouteLeaveWatch(QObject *parent = nullptr);
    ~RouteLeaveWatch() override;

    void watch(quint64 routeId);
    quint64 routeId() const { return _routeId; }

Q_SIGNALS:
    void left();

private:
    void didPop(const NavRoute &route, const NavRoute *previous) override;
    void didRemove(const NavRoute &route, const NavRoute *previous) override;
    void check(const NavRoute &route);

    quint64 _routeId = 0;
};
