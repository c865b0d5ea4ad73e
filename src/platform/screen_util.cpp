/*
 * Holds the window size behind the scale factors, in one instance shared by C++ and QML.
 */
#include "platform/screen_util.h"

ScreenUtil &ScreenUtil::instance()
{
    static ScreenUtil util;
    return util;
}

ScreenUtil *ScreenUtil::create(QQmlEngine *, QJSEngine *)
{
    // Keeps the QML engine from deleting the static object.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ScreenUtil::setScreenSize(qreal width, qreal height)
{
    if (width <= 0 || height <= 0 || QSizeF(width, height) == _size)
        return;
    _size = QSizeF(width, height);
    Q_EMIT changed();
}

#include "moc_screen_util.cpp"
