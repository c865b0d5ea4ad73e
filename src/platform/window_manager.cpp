/*
 * Keeps the title and the root window behind an instance that can be replaced. Title and window
 * may come in either order, since setTitle() stores the text and attach() applies it. show() needs
 * attach() first; without a window it does nothing, like minimize() and close().
 */
#include "platform/window_manager.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
WindowManager *g_manager = nullptr;
}

WindowManager &WindowManager::instance()
{
    static WindowManager manager;
    // Setting a null instance brings the built-in one back.
    return g_manager ? *g_manager : manager;
}

void WindowManager::setInstance(WindowManager *manager)
{
    g_manager = manager;
}

bool WindowManager::ensureInitialized(QString *error)
{
    if (!qGuiApp || !QGuiApplication::primaryScreen()) {
        if (error)
            *error = QStringLiteral("no screen is available");
        return false;
    }
    return true;
}

void WindowManager::setTitle(const QString &title)
{
    _title = title;
    if (_window)
        _window->setTitle(title);
}

void WindowManager::minimize()
{
    if (_window)
        _window->showMinimized();
}

void WindowManager::close()
{
    if (_window)
        _window->close();
}

void WindowManager::attach(QWindow *window)
{
    _window = window;
    // A null title leaves the window's own in place; an empty but non-null one is applied.
    if (_window && !_title.isNull())
        _window->setTitle(_title);
}

void WindowManager::show()
{
    if (!_window)
        return;
    const QSize design(1920, 1080);
    QScreen *screen = _window->screen() ? _window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), design);
    // Both dimensions must fit, or the window is maximised.
    if (available.width() >= design.width() && available.height() >= design.height()) {
        _window->resize(design);
        // On a 2560 x 1440 area starting at 0, 0 the window goes to 320, 180; topLeft() carries
        // the offset of panels and of other screens.
        _window->setPosition(available.topLeft() + QPoint((available.width() - design.width()) / 2,
                                                          (available.height() - design.height()) / 2));
        _window->show();
    } else {
        _window->resize(available.size());
        _window->showMaximized();
    }
}
