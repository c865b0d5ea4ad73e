#include "tools/demo_service/demo_service.h"

#include "tools/demo_service/demo_chat.h"
#include "tools/demo_service/demo_content.h"
#include "tools/demo_service/demo_lessons.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTcpServer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace {

// Every way out of the service leaves a line in its log, so a service that went away can be told
// from one that was never asked: a signal, a failed listen, an uncaught exception, a fatal Qt
// message, and the ordinary end of the event loop.

void writeRaw(const char *text)
{
    // Only write(2) here: this runs inside signal handlers.
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

void exitLine(const QString &why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s demo service: %s\n",
                 QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8().constData(),
                 why.toUtf8().constData());
    std::fflush(stderr);
}

extern "C" void onSignal(int number)
{
    const char *name = "a signal";
    switch (number) {
    case SIGTERM:
        name = "SIGTERM";
        break;
    case SIGINT:
        name = "SIGINT";
        break;
    case SIGHUP:
        name = "SIGHUP";
        break;
    case SIGQUIT:
        name = "SIGQUIT";
        break;
    case SIGPIPE:
        name = "SIGPIPE";
        break;
    case SIGSEGV:
        name = "SIGSEGV (a crash)";
        break;
    case SIGBUS:
        name = "SIGBUS (a crash)";
        break;
    case SIGFPE:
        name = "SIGFPE (a crash)";
        break;
    case SIGILL:
        name = "SIGILL (a crash)";
        break;
    case SIGABRT:
        name = "SIGABRT (aborted)";
        break;
    default:
        break;
    }
    writeRaw("demo service: stopped by ");
    writeRaw(name);
    writeRaw("\n");
    // The default action ends the process as the signal would have (with a core where it makes one).
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void logSignals()
{
    for (const int number :
         {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(number, &action, nullptr);
    }
}

void onTerminate()
{
    QString why = QStringLiteral("stopped by an uncaught exception");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            why += QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
    }
    exitLine(why);
    std::signal(SIGABRT, SIG_DFL); // the line above says it all
    std::abort();
}

QtMessageHandler qtHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        exitLine(QStringLiteral("stopped by a fatal error: ") + message);
        std::signal(SIGABRT, SIG_DFL);
    }
    qtHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    logSignals();
    std::set_terminate(onTerminate);
    qtHandler = qInstallMessageHandler(onMessage);
    // The practice PDFs are drawn with fonts and a painter: a GUI application, without a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    quint16 port = 17811;
    if (const qsizetype at = args.indexOf(QStringLiteral("--port")); at >= 0 && at + 1 < args.size())
        port = quint16(args.at(at + 1).toUInt());
    for (qsizetype at = args.indexOf(QStringLiteral("--fail")); at >= 0 && at + 1 < args.size();
         at = args.indexOf(QStringLiteral("--fail"), at + 2))
        demo::failEveryOther(args.at(at + 1));
    if (const qsizetype at = args.indexOf(QStringLiteral("--chat-drop")); at >= 0 && at + 1 < args.size())
        demo::dropChatAfter(args.at(at + 1).toInt());
    if (const qsizetype at = args.indexOf(QStringLiteral("--slow-lesson")); at >= 0 && at + 1 < args.size())
        demo::setLessonDelay(args.at(at + 1).toInt());
    demo::setLessonFirstCallFails(args.contains(QStringLiteral("--lesson-error")));
    // No update is offered unless asked for: it would open its dialog over every first sign-in.
    // The switches that shape the offer ask for it too.
    DemoService::setUpdateOffered(args.contains(QStringLiteral("--offer-update")) ||
                                  args.contains(QStringLiteral("--force-update")) ||
                                  args.contains(QStringLiteral("--cut-installer")));
    DemoService service;
    if (!service.listen(port)) {
        const auto *server = service.server().findChild<QTcpServer *>();
        exitLine(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                     .arg(port)
                     .arg(server ? server->errorString() : QStringLiteral("unknown error")));
        return 1;
    }
    std::printf("demo service listening on http://127.0.0.1:%u\n", unsigned(port));
    std::fflush(stdout);
    const int code = app.exec();
    exitLine(QStringLiteral("the event loop ended (exit code %1)").arg(code));
    return code;
}
