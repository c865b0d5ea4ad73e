#pragma once

#include "routes/navigator.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QSet>

class QQmlComponent;

// Draws the navigator's stack: every route's view fills the host, later routes above earlier
// ones. A pushed page slides in from the right over the page it covers, which stays where it
// is; dialogs appear over the page below them. Covered pages stay alive and are only hidden
// once a page fully covers them.
class RouteHost : public QQuickItem, public RoutePresenter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initialRoute READ initialRoute WRITE setInitialRoute NOTIFY initialRouteChanged)
    Q_PROPERTY(int transitionDuration MEMBER _transitionDuration NOTIFY transitionDurationChanged)
public:
    explicit RouteHost(QQuickItem *parent = nullptr);
    ~RouteHost() override;

    QString initialRoute() const { return _initialRoute; }
    void setInitialRoute(const QString &route);

    bool present(NavEntry &entry, bool animate, QString *error) override;
    void dismiss(NavEntry &entry, bool animate) override;
    void stackChanged() override;

Q_SIGNALS:
    void initialRouteChanged();
    void transitionDurationChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QQmlComponent *componentFor(const QString &viewType, QString *error);
    void slide(QQuickItem *item, qreal from, qreal to, bool entering);

    QString _initialRoute;
    int _transitionDuration = 300;
    QHash<QString, QQmlComponent *> _components;
    QSet<QQuickItem *> _entering;
    // Every view made and not yet gone, those sliding out too: they go with the host.
    QList<QPointer<QQuickItem>> _views;
};
