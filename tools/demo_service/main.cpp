#include "tools/demo_service/demo_service.h"

#include "tools/demo_service/demo_chat.h"
#include "tools/demo_service/demo_content.h"
#include "tools/demo_service/demo_lessons.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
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
    DemoService service;
    if (!service.listen(port)) {
        std::fprintf(stderr, "demo service: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("demo service listening on http://127.0.0.1:%u\n", unsigned(port));
    std::fflush(stdout);
    return app.exec();
}
