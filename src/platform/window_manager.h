#pragma once

#include <QPointer>
#include <QString>
#include <QWindow>

// The desktop window: title, minimise, close. Initialisation can fail (no display); the
// application goes on without it.
class WindowManager
{
public:
    virtual ~WindowManager() = default;
    static WindowManager &instance();
    static void setInstance(WindowManager *manager);

    // Returns false with the reason when windows cannot be managed here.
    virtual bool ensureInitialized(QString *error);
    // Applied at once when a window is attached, else when it is.
    virtual void setTitle(const QString &title);
    virtual void minimize();
    virtual void close();

    // The root window; shown at 1920 x 1080, or maximised when the screen is smaller.
    void attach(QWindow *window);
    void show();
    QWindow *window() const { return _window; }
    QString title() const { return _title; }

private:
    QPointer<QWindow> _window;
    QString _title;
};
