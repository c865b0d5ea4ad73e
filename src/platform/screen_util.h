#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QSizeF>

// Scaling against the 1920 x 1080 design frame: widths by the width factor, heights by the
// height factor, radii and text by the smaller of the two. Follows the root window's size
// from start-up on. Views use the functions of the QML singleton ScreenUtil, which read
// these factors so that bindings follow a resize.
class ScreenUtil : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenScale)
    QML_SINGLETON
    Q_PROPERTY(qreal scaleWidth READ scaleWidth NOTIFY changed)
    Q_PROPERTY(qreal scaleHeight READ scaleHeight NOTIFY changed)
    Q_PROPERTY(qreal scaleText READ scaleText NOTIFY changed)
    Q_PROPERTY(qreal screenWidth READ screenWidth NOTIFY changed)
    Q_PROPERTY(qreal screenHeight READ screenHeight NOTIFY changed)
public:
    static constexpr qreal designWidth = 1920;
    static constexpr qreal designHeight = 1080;

    static ScreenUtil &instance();
    static ScreenUtil *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void setScreenSize(qreal width, qreal height);

    qreal scaleWidth() const { return _size.width() / designWidth; }
    qreal scaleHeight() const { return _size.height() / designHeight; }
    qreal scaleText() const { return qMin(scaleWidth(), scaleHeight()); }
    qreal screenWidth() const { return _size.width(); }
    qreal screenHeight() const { return _size.height(); }

    qreal w(qreal v) const { return v * scaleWidth(); }
    qreal h(qreal v) const { return v * scaleHeight(); }
    qreal r(qreal v) const { return v * scaleText(); }
    qreal sp(qreal v) const { return v * scaleText(); }

Q_SIGNALS:
    void changed();

private:
    // Not default-constructible from outside: QML 6.4 would build its own instance instead
    // of calling create().
    ScreenUtil() = default;

    QSizeF _size{designWidth, designHeight};
};
