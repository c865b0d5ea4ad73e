// The HTTP clients of the run stop their worker threads while the application object is
// still whole. A worker thread left running dispatches its socket events (a peer closing a
// kept-alive connection) into the application's destructor, which crashed now and then at
// the end of a test.
//
// Own main: the check is made after the application object is gone, which Qt Test's main
// does not allow.

#include "platform/html/picture_loader.h"
#include "tests/support/fake_service.h"
#include "utils/agent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace {

// Names of this process's threads that belong to an HTTP client.
QStringList networkThreads()
{
    QStringList found;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name.startsWith(u"QNetworkAccess"))
            found.append(name);
    }
    return found;
}

bool waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

int fail(const char *what)
{
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    {
        QCoreApplication app(argc, argv);
        FakeService service;
        if (!service.listen())
            return fail("the fake service does not listen");
        // Both answers leave their connection open, as a real service does.
        service.onFunc(QStringLiteral("index"), [](const Json &, FakeService::Exchange &x) {
            x.replyJson(FakeService::functionReply(QStringLiteral("index"), Json::object(), std::nullopt))
                .done();
        });
        service.onPath(QStringLiteral("/picture.png"),
                       [](const FakeService::Request &, FakeService::Exchange &x) {
                           x.reply(404, "none", "text/plain").done();
                       });

        Agent::instance().setBase(service.baseUrl());
        bool answered = false;
        Agent::instance().asyncCall(QStringLiteral("index"), Json::object(), nullptr,
                                    [&](const Json &) { answered = true; });
        if (!waitFor([&] { return answered; }))
            return fail("the call was not answered");

        const QString picture = service.baseUrl().toString() + QStringLiteral("/picture.png");
        PictureLoader::instance().entry(picture);
        if (!waitFor([&] {
                return PictureLoader::instance().entry(picture).state != PictureLoader::State::Loading;
            }))
            return fail("the picture did not finish");

        if (networkThreads().isEmpty())
            return fail("no HTTP worker thread ran: the check would prove nothing");
    }
    // The application object is gone; a worker thread that outlived it is a fault. One that
    // had finished still shows among the process's threads for a moment as the system ends it;
    // one left running stays there until the program's static objects go, after main().
    QStringList left = networkThreads();
    for (int i = 0; i < 100 && !left.isEmpty(); ++i) {
        QThread::msleep(50);
        left = networkThreads();
    }
    if (!left.isEmpty())
        return fail(
            qPrintable(QStringLiteral("HTTP worker threads outlived the application: ") + left.join(u", ")));
    std::puts("PASS: no HTTP worker thread outlives the application");
    return 0;
}
