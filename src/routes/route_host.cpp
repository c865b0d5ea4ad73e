/*
 * Turns the navigator's entries into QML items that fill this host. The navigator calls present
 * before an entry joins the stack and dismiss once it has left, then stackChanged, which sets
 * order, visibility and focus anew from the whole stack. Pages still sliding in are held in a set
 * so that the page below stays visible until they arrive. The host owns the views and deletes them
 * after their exit or in its destructor.
 */
#include "routes/route_host.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <utility>

// Back is the only mouse button accepted, so mousePressEvent isn't offered presses of other
// buttons.
RouteHost::RouteHost(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope, true);
    setAcceptedMouseButtons(Qt::BackButton);
}

RouteHost::~RouteHost()
{
    Navigator &navigator = Navigator::instance();
    // Another host may have become the presenter since; its stack must then be left alone. The
    // reset comes first, while dismiss can still reach this host.
    if (navigator.presenter() == this) {
        navigator.reset();
        navigator.setPresenter(nullptr);
    }
    // At once: a window's end may be the end of the run, with no event loop left to delete
    // them later.
    const QList<QPointer<QQuickItem>> views = std::exchange(_views, {});
    // A view that is already gone reads as null here, and deleting null does nothing.
    for (const QPointer<QQuickItem> &view : views)
        delete view.data();
}

// Read only in componentComplete; a later change emits the signal but doesn't navigate.
void RouteHost::setInitialRoute(const QString &route)
{
    if (_initialRoute == route)
        return;
    _initialRoute = route;
    Q_EMIT initialRouteChanged();
}

// By now the properties set in QML have their values. The host becomes presenter before the push,
// or the first page would get no view. A stack that already has routes is left as it is.
void RouteHost::componentComplete()
{
    QQuickItem::componentComplete();
    Navigator &navigator = Navigator::instance();
    navigator.setPresenter(this);
    if (!_initialRoute.isEmpty() && navigator.depth() == 0)
        navigator.pushNamed(_initialRoute);
}

// One component is kept per view type and reused. A failed one is deleted and not cached, so the
// next attempt compiles again. The caller must pass a valid error pointer.
QQmlComponent *RouteHost::componentFor(const QString &viewType, QString *error)
{
    if (QQmlComponent *cached = _components.value(viewType))
        return cached;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) {
        *error = QStringLiteral("the route host has no QML engine");
        return nullptr;
    }
    auto *component = new QQmlComponent(engine, this);
    // Views are named by their QML type, wherever their file lives in the module.
    component->setData("import Kalvo\n" + viewType.toUtf8() + " {}\n",
                       QUrl(QStringLiteral("qrc:/kalvo/routes/%1.qml").arg(viewType)));
    if (component->isError()) {
        *error = component->errorString();
        delete component;
        return nullptr;
    }
    _components.insert(viewType, component);
    return component;
}

bool RouteHost::present(NavEntry &entry, bool animate, QString *error)
{
    QQmlComponent *component = componentFor(entry.viewType, error);
    if (!component)
        return false;
    // Creation is split in two so that properties, route id, parent and size are in place before
    // completeCreate runs the view's completion handlers.
    QObject *object = component->beginCreate(qmlContext(this));
    if (!object) {
        *error = component->errorString();
        return false;
    }
    component->setInitialProperties(object, entry.properties);
    // Only views that declare routeId receive it; they can use it to close their own route.
    if (object->metaObject()->indexOfProperty("routeId") >= 0)
        object->setProperty("routeId", entry.route.id);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item) {
        item->setParentItem(this);
        item->setSize(size());
        item->setZ(Navigator::instance().depth());
    }
    component->completeCreate();
    if (component->isError() || !item) {
        *error =
            item ? component->errorString() : QStringLiteral("%1 is not a visual item").arg(entry.viewType);
        delete object;
        return false;
    }
    // Keeps the QML garbage collector from deleting a view that the host still manages.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    entry.view = item;
    // Drops entries of views already deleted, so the list doesn't grow with every page opened.
    _views.removeIf([](const QPointer<QQuickItem> &view) { return view.isNull(); });
    _views.append(item);
    if (animate && !entry.route.isDialog && _transitionDuration > 0)
        slide(item, width(), 0, true);
    return true;
}

void RouteHost::slide(QQuickItem *item, qreal from, qreal to, bool entering)
{
    auto *animation = new QPropertyAnimation(item, "x", item);
    animation->setDuration(_transitionDuration);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // Running a curve backwards takes 1 minus each control point, in swapped order: (0.58, 1) on
    // the way in becomes (0.42, 0) on the way out.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Ease-out on the way in; the same curve run backwards on the way out.
    if (entering)
        curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    else
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    animation->setEasingCurve(curve);
    if (entering) {
        _entering.insert(item);
        // Only on arrival is the page counted as covering; the second stackChanged then hides what
        // lies below.
        connect(animation, &QAbstractAnimation::finished, this, [this, item] {
            _entering.remove(item);
            stackChanged();
        });
    } else {
        connect(animation, &QAbstractAnimation::finished, item, &QObject::deleteLater);
    }
    item->setX(from);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RouteHost::dismiss(NavEntry &entry, bool animate)
{
    auto *item = qobject_cast<QQuickItem *>(entry.view.data());
    if (!item)
        return;
    _entering.remove(item);
    // A page on its way out must take no more input.
    item->setEnabled(false);
    if (animate && _transitionDuration > 0) {
        item->setZ(item->z() + 1000); // stays above the uncovered page while it slides out
        slide(item, item->x(), width(), false);
    } else {
        item->setVisible(false);
        item->deleteLater();
    }
}

void RouteHost::stackChanged()
{
    const QList<NavRoute> routes = Navigator::instance().routes();
    // Walks from the top down. With page A, page B and a dialog, the dialog and B are shown, and B
    // then hides A. While B is still sliding in it doesn't count as covering, so A stays visible.
    bool covered = false;
    for (qsizetype i = routes.size() - 1; i >= 0; --i) {
        const NavEntry *e = Navigator::instance().entry(routes[i].id);
        auto *item = e ? qobject_cast<QQuickItem *>(e->view.data()) : nullptr;
        if (!item)
            continue;
        item->setZ(i);
        item->setVisible(!covered);
        if (!e->route.isDialog && !_entering.contains(item))
            covered = true;
    }
    if (const NavEntry *top = Navigator::instance().top()) {
        if (auto *item = qobject_cast<QQuickItem *>(top->view.data()))
            item->forceActiveFocus();
    }
}

void RouteHost::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Covers hidden views and those sliding out too, so a page uncovered later already has the
    // right size.
    for (QQuickItem *child : childItems()) {
        child->setSize(newGeometry.size());
    }
}

void RouteHost::keyPressEvent(QKeyEvent *event)
{
    // Accepted even when maybePop leaves the route open, so the key goes no further.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        Navigator::instance().maybePop();
        event->accept();
        return;
    }
    QQuickItem::keyPressEvent(event);
}

void RouteHost::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        Navigator::instance().maybePop();
        event->accept();
        return;
    }
    QQuickItem::mousePressEvent(event);
}

#include "moc_route_host.cpp"
