// Opens one of the earlier lesson pages, which no page of the application pushes: the
// application's own start-up and root view, then the route pushed over the sign-in page as the
// navigator pushes any route, page reports included.
//
//   kalvo_open_route <route> <lessonId>     route: lesson, lessonNew, lessonWindows, lessonList

#include "main/application.h"
#include "routes/navigator.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

namespace {

const QStringList routes{QStringLiteral("lesson"), QStringLiteral("lessonNew"),
                         QStringLiteral("lessonWindows"), QStringLiteral("lessonList")};

int usage()
{
    std::fprintf(stderr, "usage: kalvo_open_route <%s> <lessonId>\n",
                 qPrintable(routes.join(QLatin1Char('|'))));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return usage();
    const QString route = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    const qint64 lessonId = QString::fromLocal8Bit(argv[2]).toLongLong(&ok);
    if (!routes.contains(route) || !ok)
        return usage();

    Application::prepareProcess();
    QGuiApplication app(argc, argv);
    Application::configure(app);
    return Application::exec(app, [route, lessonId](QQuickWindow *window) {
        // Pushed once the sign-in page has been drawn: its own "enter" report goes out first.
        auto *pushed = new bool(false);
        QObject::connect(window, &QObject::destroyed, [pushed] { delete pushed; });
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [route, lessonId, pushed] {
                if (*pushed || Navigator::instance().topName() != QLatin1String("login"))
                    return;
                *pushed = true;
                QMetaObject::invokeMethod(
                    &Navigator::instance(),
                    [route, lessonId] {
                        Json arguments = Json::object();
                        arguments["lessonId"] = lessonId;
                        if (!Navigator::instance().pushNamed(route, arguments))
                            std::fprintf(stderr, "kalvo_open_route: %s could not be opened\n",
                                         qPrintable(route));
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
}
