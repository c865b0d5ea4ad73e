#pragma once

#include "components/toast.h"
#include "routes/navigator.h"
#include "tests/support/world.h"
#include "utils/agent.h"

#include <QPointer>
#include <QTest>
#include <functional>
#include <memory>

// The world of the practice and review book tests: the test world with its fake service
// answering functions with data the test gives (or holding their replies until the test lets
// them go), and the toasts shown.
class PracticeWorld : public World
{
public:
    using Answer = std::function<Json(const Json &param)>;

    struct Held
    {
        QString func;
        Json param;
        QPointer<FakeService::Exchange> exchange;
    };

    QList<Held> held;

    void reset()
    {
        World::reset();
        held.clear();
        // Page reports are answered: a held one would keep a connection of the client.
        answer("tick", [](const Json &) { return Json::object(); });
    }

    // `func` answers with what `data` gives; a map holding "errno" is the function's failure.
    void answer(const QString &func, Answer data, int delayMs = 0)
    {
        service().onFunc(func, [func, data, delayMs](const Json &param, FakeService::Exchange &x) {
            x.replyJson(reply(func, data(param)), 200, delayMs);
        });
    }
    void answer(const QString &func, const Json &data)
    {
        answer(func, [data](const Json &) { return data; });
    }
    // `func` is not answered until release().
    void hold(const QString &func)
    {
        service().onFunc(func, [this, func](const Json &param, FakeService::Exchange &x) {
            held.append({func, param, &x});
        });
    }
    bool waitHeld(int count)
    {
        return QTest::qWaitFor([&] { return held.size() >= count; }, 5000);
    }
    void release(int index, const Json &data)
    {
        if (index < held.size() && held[index].exchange)
            held[index].exchange->replyJson(reply(held[index].func, data));
    }

    // How a held call ends.
    enum class Outcome { Saved, Errno, Http500, CutBody, TimeOut };
    // Ends held call `index`: saved, or failed in one of the ways a real service fails (a
    // time-out is a call never answered: the clock moves past the client's own limit).
    void settle(int index, Outcome outcome)
    {
        if (index >= held.size() || !held[index].exchange)
            return;
        FakeService::Exchange &x = *held[index].exchange;
        switch (outcome) {
        case Outcome::Saved:
            x.replyJson(reply(held[index].func, Json::object()));
            break;
        case Outcome::Errno:
            x.replyJson(FakeService::functionError(held[index].func, 1, "保存失败", std::nullopt));
            break;
        case Outcome::Http500:
            x.reply(500, "{}");
            break;
        case Outcome::CutBody:
            x.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                    "80\r\n\r\n{\"data\":[{")
                .close();
            break;
        case Outcome::TimeOut:
            clock().advance(Agent::instance().timeout());
            break;
        }
    }

    static Json reply(const QString &func, const Json &data)
    {
        if (data.is_object() && data.contains("errno"))
            return FakeService::functionError(func, data["errno"], data.value("errMsg", Json()),
                                              std::nullopt);
        return FakeService::functionReply(func, data, std::nullopt);
    }

    QList<Json> params(const QString &func) const
    {
        QList<Json> list;
        for (const auto &r : service().requestsFor(func))
            list.append(r.param());
        return list;
    }
    int count(const QString &func) const { return int(service().requestsFor(func).size()); }

    static QStringList toasts()
    {
        QStringList list;
        for (const auto &e : ToastModel::instance().entries())
            list.append(e.msg);
        return list;
    }
};
