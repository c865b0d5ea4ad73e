#pragma once

// What the sign-in and home page tests share: the test world, with its fake service answering
// every function (by default with an empty map), and the navigator with its observer, as the
// application has them.

#include "components/toast.h"
#include "dilog/custom_dialog.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "tests/support/world.h"
#include "utils/agent.h"

#include <QHash>
#include <QPointer>
#include <QTest>
#include <memory>

class SignInService
{
public:
    FakeService &server() { return _world.service(); }
    QUrl baseUrl() const { return _world.baseUrl(); }
    World &world() { return _world; }
    // The world as at start, every function answered with an empty map.
    void reset()
    {
        _world.reset();
        _handlers.clear();
        _held.clear();
        server().setFallback([this](const FakeService::Request &request, FakeService::Exchange &exchange) {
            const QString func = request.func();
            if (const auto handler = _handlers.value(func)) {
                handler(request.param(), exchange);
                return;
            }
            exchange.replyJson(FakeService::functionReply(func, Json::object(), QStringLiteral("tok")));
        });
    }

    // `func` answers with this data from now on.
    void answer(const QString &func, const Json &data)
    {
        _handlers.insert(func, [func, data](const Json &, FakeService::Exchange &exchange) {
            exchange.replyJson(FakeService::functionReply(func, data, QStringLiteral("tok")));
        });
    }
    void refuse(const QString &func, const Json &errorNumber, const Json &message)
    {
        _handlers.insert(func, [func, errorNumber, message](const Json &, FakeService::Exchange &exchange) {
            exchange.replyJson(FakeService::functionError(func, errorNumber, message, QStringLiteral("tok")));
        });
    }
    void handle(const QString &func, FakeService::FuncHandler handler)
    {
        _handlers.insert(func, std::move(handler));
    }
    // `func` gets no answer until released.
    void hold(const QString &func)
    {
        _handlers.insert(func,
                         [this](const Json &, FakeService::Exchange &exchange) { _held.append(&exchange); });
    }
    // Answers every held call of `func` with `data`.
    void release(const QString &func, const Json &data)
    {
        const auto held = _held;
        _held.clear();
        for (const QPointer<FakeService::Exchange> &e : held) {
            if (e)
                e->replyJson(FakeService::functionReply(func, data, QStringLiteral("tok")));
        }
    }
    int heldCount() const { return int(_held.size()); }

    QList<Json> params(const QString &func) const
    {
        QList<Json> list;
        for (const FakeService::Request &r : _world.service().requestsFor(func))
            list.append(r.param());
        return list;
    }
    int count(const QString &func) const { return int(_world.service().requestsFor(func).size()); }
    // The "tick" reports of one type ("enter", "exit", "tick").
    QList<Json> reports(const QString &type) const
    {
        QList<Json> list;
        for (const Json &p : params(QStringLiteral("tick"))) {
            if (json::text(p.value("type", Json())) == type)
                list.append(p);
        }
        return list;
    }

private:
    World _world;
    QHash<QString, FakeService::FuncHandler> _handlers;
    QList<QPointer<FakeService::Exchange>> _held;
};

// One test's surroundings; made in init(), dropped in cleanup().
struct SignInWorld
{
    explicit SignInWorld(SignInService &service) : service(service), clock(freshClock(service))
    {
        Navigator::instance().addObserver(&MyNavigatorObserver::instance());
    }
    ~SignInWorld()
    {
        Navigator::instance().removeObserver(&MyNavigatorObserver::instance());
        service.world().tearDown();
    }

    // Moves the clock and lets the replies that are due arrive.
    void minutes(int n)
    {
        for (int i = 0; i < n; ++i)
            clock.advance(std::chrono::minutes(1));
    }
    // Waits until no function is in flight.
    static bool settle(int timeoutMs = 5000)
    {
        for (const char *f : {"tick", "login", "checkPrepare", "index", "logout"}) {
            if (!QTest::qWaitFor([f] { return !Agent::instance().isInFlight(QString::fromLatin1(f)); },
                                 timeoutMs))
                return false;
        }
        return true;
    }

    QString lastToast() const
    {
        const auto &entries = ToastModel::instance().entries();
        return entries.isEmpty() ? QString() : entries.last().msg;
    }
    int toastCount() const { return int(ToastModel::instance().entries().size()); }

    SignInService &service;
    ManualScheduler &clock;

private:
    static ManualScheduler &freshClock(SignInService &service)
    {
        service.reset();
        return service.world().clock();
    }
};

// The stack as names, "<dialog>" for a dialog route.
inline QStringList stackNames()
{
    QStringList names;
    for (const NavRoute &r : Navigator::instance().routes())
        names.append(r.isDialog ? QStringLiteral("<dialog>") : r.nameOr(QStringLiteral("?")));
    return names;
}

// The custom dialog on top of the stack, if the top is one.
inline CustomDialogState *topDialog()
{
    const NavEntry *top = Navigator::instance().top();
    return top && top->route.isDialog ? CustomDialogState::forRoute(top->route.id) : nullptr;
}
