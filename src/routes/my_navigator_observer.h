#pragma once

#include "routes/navigator.h"

#include <QObject>
#include <optional>

// Watches the navigator: keeps the name and arguments of the current page for the rest of
// the application, and reports every page change to the service ("tick" with "enter" on a
// push and "exit" on a pop).
class MyNavigatorObserver : public QObject, public NavigatorObserver
{
    Q_OBJECT
public:
    static MyNavigatorObserver &instance();

    // Name of the current route ("" for a dialog); nothing until the first route is seen.
    std::optional<QString> currentPage() const { return _currentPage; }
    // Text form of the current route's arguments ("null" without arguments).
    std::optional<QString> currentArguments() const { return _currentArguments; }

    void willPush(const NavRoute &route, const NavRoute *previous) override;
    void didPush(const NavRoute &route, const NavRoute *previous) override;
    void didPop(const NavRoute &route, const NavRoute *previous) override;
    void didReplace(const NavRoute *newRoute, const NavRoute *oldRoute) override;
    void didChangeTop(const NavRoute &top, const NavRoute *previousTop) override;

    // The text form of route arguments: {key: value, ...} in insertion order, without quotes.
    static QString argumentsText(const Json &arguments);
    // The "records" of a report: the arguments text turned into a JSON object of texts. The
    // practice route's "lessonsStatus" list is cut off first.
    static QString _simpleConvertToValidJson(const QString &text);
    // The same conversion without the cut (for text that has been cut already).
    static QString recordsOf(const QString &text);

    // Sends one page report through the service client; the result is only printed. The
    // options are the current page's arguments unless given.
    void chargeTick(const QString &type, const QString &page,
                    const std::optional<QString> &options = std::nullopt);
    // The report's parameters, in the order the service reads them.
    static Json reportParams(qint64 loginId, const QString &type, const QString &deviceId,
                             const QString &page, const QString &options, const QString &records);

    // Forgets the current page (tests).
    void reset();

private:
    void makeCurrent(const NavRoute &route);

    std::optional<QString> _currentPage;
    std::optional<QString> _currentArguments;
};
