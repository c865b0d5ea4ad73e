#pragma once

#include "utils/json.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>
#include <functional>
#include <optional>

// A route as observers see it: a page pushed by name, or a dialog, which has no name.
struct NavRoute
{
    quint64 id = 0;
    std::optional<QString> name;
    Json arguments; // null when pushed without arguments
    bool isDialog = false;

    QString nameOr(const QString &none) const { return name.value_or(none); }
};

class NavigatorObserver
{
public:
    virtual ~NavigatorObserver() = default;
    // A route is being pushed: told before its view is made, which may take a while.
    virtual void willPush(const NavRoute & /*route*/, const NavRoute * /*previous*/) {}
    virtual void didPush(const NavRoute & /*route*/, const NavRoute * /*previous*/) {}
    virtual void didPop(const NavRoute & /*route*/, const NavRoute * /*previous*/) {}
    virtual void didRemove(const NavRoute & /*route*/, const NavRoute * /*previous*/) {}
    virtual void didReplace(const NavRoute * /*newRoute*/, const NavRoute * /*oldRoute*/) {}
    virtual void didChangeTop(const NavRoute & /*top*/, const NavRoute * /*previousTop*/) {}
};

struct NavEntry;

// Makes and removes the views of routes. Without one (tests of the stack alone) routes have
// no views.
class RoutePresenter
{
public:
    virtual ~RoutePresenter() = default;
    // Creates the entry's view; false with the reason when it cannot be made.
    virtual bool present(NavEntry &entry, bool animate, QString *error) = 0;
    // The entry has left the stack: take its view away (after its exit transition when
    // `animate`). Never deletes synchronously: the view may be running the code that closed it.
    virtual void dismiss(NavEntry &entry, bool animate) = 0;
    virtual void stackChanged() {}
};

struct NavEntry
{
    NavRoute route;
    QString viewType;
    QVariantMap properties;
    QPointer<QObject> view;
    QPointer<QObject> popContext;
    bool contextGiven = false;
    std::function<void(const QVariant &)> onPopped;
};

// The application's one navigator: a stack of named pages and unnamed dialogs. Every entry
// stays alive while covered; dialogs are drawn over the page below them.
class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString topName READ topName NOTIFY stackChanged)
public:
    using PopCallback = std::function<void(const QVariant &result)>;

    static Navigator &instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);

    // Pushes a named route over the current one. Refused (false, logged, nothing reported)
    // when the route's arguments fail its checks or its page cannot be made. `onPopped` runs
    // when the route is popped, while `context` lives.
    bool pushNamed(const QString &name, const Json &arguments = Json(), QObject *context = nullptr,
                   PopCallback onPopped = {});
    // Pushes a named route and then removes every other route.
    bool pushNamedAndRemoveAll(const QString &name, const Json &arguments = Json());
    // Opens a dialog route (no name, no arguments) showing a view of `viewType`. Returns the
    // route's id, 0 when it could not be opened.
    quint64 showDialog(const QString &viewType, const QVariantMap &properties, QObject *context = nullptr,
                       PopCallback onPopped = {});
    // Pops the top route.
    bool pop(const QVariant &result = {});
    // Takes one route away: popped when it is on top, removed otherwise. False when it is
    // no longer on the stack.
    bool removeRoute(quint64 id, const QVariant &result = {});
    // The back action: the top view may refuse it (a `handleBack()` returning true);
    // otherwise the top route is popped unless it is the last.
    bool maybePop();

    int depth() const { return int(_stack.size()); }
    QString topName() const;
    const NavEntry *top() const { return _stack.isEmpty() ? nullptr : &_stack.last(); }
    const NavEntry *entry(quint64 id) const;
    bool contains(quint64 id) const { return entry(id) != nullptr; }
    QList<NavRoute> routes() const;

    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);
    void setPresenter(RoutePresenter *presenter) { _presenter = presenter; }
    RoutePresenter *presenter() const { return _presenter; }
    // Drops every route without telling anyone (tests, end of the run).
    void reset();

    // From views.
    Q_INVOKABLE bool push(const QString &name, const QJSValue &arguments = QJSValue(),
                          const QJSValue &onPopped = QJSValue());
    Q_INVOKABLE bool pushAndRemoveAll(const QString &name, const QJSValue &arguments = QJSValue());
    Q_INVOKABLE quint64 openDialog(const QString &viewType, const QJSValue &properties = QJSValue(),
                                   const QJSValue &onPopped = QJSValue());
    Q_INVOKABLE bool popTop() { return pop(); }
    Q_INVOKABLE bool close(quint64 routeId) { return removeRoute(routeId); }
    Q_INVOKABLE bool back() { return maybePop(); }
    Q_INVOKABLE bool isOpen(quint64 routeId) const { return contains(routeId); }

Q_SIGNALS:
    void stackChanged();

private:
    Navigator() = default; // one for the run: QML must not make its own
    bool insert(NavEntry entry, bool animate);
    void notifyTopChange(const NavRoute *previousTop);
    PopCallback jsCallback(const QJSValue &callback);

    QList<NavEntry> _stack;
    QList<NavigatorObserver *> _observers;
    RoutePresenter *_presenter = nullptr;
    quint64 _nextId = 1;
    QPointer<QJSEngine> _engine;
};
