/*
 * Sets up the demo service: the constructor connects the request log, installs a fallback answer,
 * and then has each area register its own handlers. Listening is a separate step, so the handlers
 * are in place before the first request can arrive.
 */
#include "tools/demo_service/demo_service.h"

#include "utils/agent.h"

#include <QDateTime>
#include <cstdio>

DemoService::DemoService(QObject *parent) : QObject(parent)
{
    connect(&_server, &FakeService::requestReceived, this, &DemoService::logRequest);
    _server.setFallback([](const FakeService::Request &request, FakeService::Exchange &exchange) {
        // A call to a function nobody registered still gets a JSON error that names it, so the
        // caller can read the failure as it would any other; a request to another path gets a
        // plain 404.
        if (request.path() == QLatin1String(Agent::path)) {
            const QString func = request.func();
            exchange.replyJson(
                FakeService::functionError(func, 404, "未知的功能: " + json::str(func), token()));
        } else {
            exchange.reply(404, "not found\n", "text/plain");
        }
    });
    registerChat();
    registerLessons(); // before the media: its folders lie under /media/
    registerMedia();
    registerUpdater();
    registerCourses();
    registerSignIn();
    registerPractice();
    registerEarlier();
    registerReview();
}

bool DemoService::listen(quint16 port)
{
    // Bound to loopback, so other machines cannot reach the service.
    return _server.listen(port, QHostAddress::LocalHost);
}

QString DemoService::token()
{
    return QStringLiteral("demo-token");
}

void DemoService::logRequest(int index)
{
    const FakeService::Request r = _server.requests().at(index);
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) +
                   QString::fromLatin1(r.method) + u' ' + r.path();
    if (r.hasHeader("Range"))
        line += QStringLiteral(" Range: ") + QString::fromLatin1(r.header("Range"));
    if (const QString func = r.func(); !func.isEmpty())
        line += u' ' + func + u' ' + json::qs(json::dump(Agent::withoutSecrets(r.param())));
    std::printf("%s\n", line.toUtf8().constData());
    // Flushed after each line, because stdout is buffered in blocks when it goes to a file or a
    // pipe and the log would lag behind.
    std::fflush(stdout);
}

#include "moc_demo_service.cpp"
