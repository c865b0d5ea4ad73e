#include "main/application.h"

#include "base/fonts.h"
#include "base/installer_backend.h"
#include "build_settings.h"
#include "dilog/update_presenter.h"
#include "main/startup.h"
#include "main/view_warm_up.h"
#include "pages/login_first_frost.h"
#include "pages/login_page_state.h"
#include "platform/media/media_kit.h"
#include "platform/window_manager.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "utils/agent.h"
#include "utils/picture_ahead.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRectF>
#include <cstdio>
#include <memory>

namespace {

// Serves the pictures decoded ahead (utils/picture_ahead.h), and the sign-in card's blur for the
// first frame (pages/login_first_frost.h), which is worked out from the first slide: whichever is
// asked for first takes that slide, and it is kept until both have been served, once.
class AheadProvider : public QQuickImageProvider
{
public:
    AheadProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        QImage image;
        QSize window;
        QRectF card;
        if (LoginFirstFrost::parseId(id, &window, &card)) {
            image = LoginFirstFrost::backdrop(firstSlide(Use::Frost), window, card);
        } else if (id == LoginPageState::backgroundImage(1) && requestedSize == firstSlideSize) {
            image = firstSlide(Use::Slide);
        } else {
            image = PictureAhead::take(id, requestedSize);
        }
        if (size)
            *size = image.size();
        return image;
    }

private:
    enum class Use { Slide, Frost };
    QImage firstSlide(Use use)
    {
        QMutexLocker lock(&_mutex);
        if (_firstPairServed) // later sign-in pages blur on their own: nothing to keep
            return PictureAhead::take(LoginPageState::backgroundImage(1), firstSlideSize);
        if (_firstSlide.isNull())
            _firstSlide = PictureAhead::take(LoginPageState::backgroundImage(1), firstSlideSize);
        const QImage slide = _firstSlide;
        (use == Use::Slide ? _slideServed : _frostServed) = true;
        if (_slideServed && _frostServed) {
            _firstSlide = QImage();
            _firstPairServed = true;
        }
        return slide;
    }

    static constexpr QSize firstSlideSize = QSize(1920, 1080); // as the slides draw it
    QMutex _mutex;
    QImage _firstSlide;
    bool _slideServed = false;
    bool _frostServed = false;
    bool _firstPairServed = false;
};

// A view that loads what its first frame shows in the background tells of it with
// "readyToShow"; the window is also shown should the view go first.
class ShowWhenReady : public QObject
{
    Q_OBJECT
public:
    static void start(QQuickWindow *window)
    {
        const NavEntry *top = Navigator::instance().top();
        QObject *view = top ? top->view.data() : nullptr;
        const QMetaObject *type = view ? view->metaObject() : nullptr;
        const int index = type ? type->indexOfProperty("readyToShow") : -1;
        const QMetaProperty ready = index >= 0 ? type->property(index) : QMetaProperty();
        if (!ready.hasNotifySignal() || ready.read(view).toBool())
            WindowManager::instance().show();
        else
            new ShowWhenReady(view, ready, window);
    }

private:
    ShowWhenReady(QObject *view, const QMetaProperty &ready, QObject *parent)
        : QObject(parent), _view(view), _ready(ready)
    {
        connect(view, &QObject::destroyed, this, &ShowWhenReady::show);
        // Queued: showing lays the window out anew at the size it is shown at, which may change
        // what "readyToShow" reads, and must not happen while its binding is still being told.
        connect(view, ready.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("check()")),
                Qt::QueuedConnection);
    }

    void show()
    {
        if (_shown)
            return;
        _shown = true;
        WindowManager::instance().show();
        deleteLater();
    }

private slots:
    void check()
    {
        if (_view && _ready.read(_view).toBool())
            show();
    }

private:
    QPointer<QObject> _view;
    QMetaProperty _ready;
    bool _shown = false;
};

} // namespace

namespace Application {

void prepareProcess()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Qt sizes the atlas of small pictures by the screen (2048 x 2048 for 1920 x 1080), and a
    // software renderer clears all of it before the first frame; our icons and buttons fill
    // part of 1024 x 1024, and a picture that finds no room has a texture of its own.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") && !qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "1024");
        qputenv("QSG_ATLAS_HEIGHT", "1024");
    }
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::registerFamilies();
}

void configure(QGuiApplication &app)
{
    // libmpv refuses to start under a locale whose decimal point is not ".". QGuiApplication
    // has just set the locale from the environment; this is the UI thread and no thread of
    // ours runs yet, so this is the one place it is set.
    MediaKit::useCNumbers();
    QCoreApplication::setApplicationName(QStringLiteral("kalvo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(BuildSettings::appVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("禾嘉学堂"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Fonts::keepRegistered(app);
    UpdatePresenter::install(&UpdateDialogPresenter::instance());
    UpdateBackend::install(&InstallerBackend::instance());
}

int exec(QGuiApplication &app, const std::function<void(QQuickWindow *)> &onRootWindow)
{
    startFirstPictures();
    auto ownEngine = std::make_unique<QQmlApplicationEngine>();
    QQmlApplicationEngine &engine = *ownEngine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    addImageProviders(engine);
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
        // The sign-in page plays no video and shows no question: the video library is checked,
        // and the first question list's views are prepared, once a student has signed in;
        // without the library the page gives way to the message.
        Startup::afterSignIn(window, [window, fatal, &engine] {
            ViewWarmUp::start(&engine, window);
            Startup::checkMedia(window, [window, fatal](const QString &message) {
                fatal(message);
                window->hide();
            });
        });
        WindowManager::instance().attach(window);
        showWhenReady(window);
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

void startFirstPictures()
{
    // The sign-in page's first picture, at the slides' size, and its card's pictures, while the
    // views are made.
    PictureAhead::start(LoginPageState::backgroundImage(1), QSize(1920, 1080));
    for (const auto &[path, size] : LoginPageState::cardPictures())
        PictureAhead::start(path, size);
}

void addImageProviders(QQmlEngine &engine)
{
    engine.addImageProvider(QLatin1String(PictureAhead::providerName), new AheadProvider);
}

void layOut(QQuickWindow *window)
{
    window->contentItem()->setSize(window->size());
}

void showWhenReady(QQuickWindow *window)
{
    layOut(window);
    ShowWhenReady::start(window);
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

#include "application.moc"
