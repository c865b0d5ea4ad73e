#include "main/application.h"

#include "base/fonts.h"
#include "build_settings.h"
#include "main/startup.h"
#include "main/view_warm_up.h"
#include "platform/window_manager.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "utils/agent.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <clocale>
#include <cstdio>
#include <memory>

namespace Application {

void prepareProcess()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::registerFamilies();
}

void configure(QGuiApplication &app)
{
    // libmpv refuses to start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("kalvo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(BuildSettings::appVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("禾嘉学堂"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Fonts::keepRegistered(app);
}

int exec(QGuiApplication &app, const std::function<void(QQuickWindow *)> &onRootWindow)
{
    auto ownEngine = std::make_unique<QQmlApplicationEngine>();
    QQmlApplicationEngine &engine = *ownEngine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    int exitCode = 0;

    auto fatal = [&engine, &exitCode](const QString &message) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        exitCode = 1;
        engine.setInitialProperties({{QStringLiteral("message"), message}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kalvo/main/FatalMessage.qml")));
        if (engine.rootObjects().isEmpty())
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        else
            QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp,
                             [] { QCoreApplication::exit(1); });
    };

    auto showRootView = [&engine, onRootWindow, fatal] {
        Navigator::instance().addObserver(&MyNavigatorObserver::instance());
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kalvo/main/KalvoApp.qml")));
        auto *window = engine.rootObjects().isEmpty()
                           ? nullptr
                           : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window) {
            qCritical("The root view could not be loaded");
            QCoreApplication::exit(1);
            return;
        }
        if (onRootWindow)
            onRootWindow(window);
        // The sign-in page plays no video: the video library is checked once it is on screen,
        // and without it the page gives way to the message. The first question list's views are
        // prepared then too.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window, fatal, &engine] {
                ViewWarmUp::start(&engine, window);
                Startup::checkMedia(window, [window, fatal](const QString &message) {
                    fatal(message);
                    window->hide();
                });
            },
            Qt::SingleShotConnection);
        WindowManager::instance().attach(window);
        WindowManager::instance().show();
    };
    Startup::run(Startup::platformServices(showRootView), fatal);
    const int code = app.exec();
    // Ended while the application still exists, in this order: the window with its views and
    // pictures, what they left to be deleted later, then the calls still in flight.
    endEngine(std::move(ownEngine));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Agent::instance().abortAll();
    return exitCode != 0 ? exitCode : code;
}

void endEngine(std::unique_ptr<QQmlApplicationEngine> engine)
{
    // A signal a window sends on its render thread reaches QML as a call posted with a helper
    // object, which Qt frees only on delivering it to a window still there: the windows stop
    // drawing and those calls are delivered before the windows go.
    for (QObject *root : engine->rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            window->hide();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    engine.reset();
}

} // namespace Application
