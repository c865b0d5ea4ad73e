/*
 * Keeps the stack of open pages and dialogs and announces its changes to observers, the presenter
 * and QML. A named push is first checked by the route table, then goes through insert, which it
 * shares with dialogs; pop and the back action end in removeRoute. The presenter sees an entry
 * before it joins the stack and again after it has left, so a view that can't be made leaves the
 * stack as it was. Routes are found by id rather than position, because positions shift as entries
 * come and go.
 */
#include "routes/navigator.h"

#include "routes/route_table.h"

#include <QDebug>
#include <QJSEngine>

Navigator &Navigator::instance()
{
    static Navigator navigator;
    return navigator;
}

// QML gets the same static object that C++ uses. CppOwnership keeps the engine from deleting it,
// and the engine is remembered so that jsCallback can convert results for scripts.
Navigator *Navigator::create(QQmlEngine *, QJSEngine *engine)
{
    instance()._engine = engine;
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QString Navigator::topName() const
{
    return _stack.isEmpty() ? QString() : _stack.last().route.nameOr(QString());
}

// The pointer leads into the stack's own list, so it holds only until the stack next changes.
const NavEntry *Navigator::entry(quint64 id) const
{
    for (const NavEntry &e : _stack) {
        if (e.route.id == id)
            return &e;
    }
    return nullptr;
}

QList<NavRoute> Navigator::routes() const
{
    QList<NavRoute> list;
    for (const NavEntry &e : _stack)
        list.append(e.route);
    return list;
}

// A repeated registration is ignored, so an observer is told once per event. Only the pointer is
// kept: an observer must be removed before it is destroyed.
void Navigator::addObserver(NavigatorObserver *observer)
{
    if (!_observers.contains(observer))
        _observers.append(observer);
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    _observers.removeAll(observer);
}

// Observers hear nothing and pop callbacks are dropped unrun; the presenter and QML are still
// told.
void Navigator::reset()
{
    for (NavEntry &e : _stack) {
        if (_presenter)
            _presenter->dismiss(e, false);
    }
    _stack.clear();
    if (_presenter)
        _presenter->stackChanged();
    Q_EMIT stackChanged();
}

bool Navigator::insert(NavEntry entry, bool animate)
{
    // A copy, since appending may move the list's entries and the observers still need this route
    // afterwards.
    const std::optional<NavRoute> previous =
        _stack.isEmpty() ? std::nullopt : std::optional(_stack.last().route);
    for (NavigatorObserver *o : std::as_const(_observers))
        o->willPush(entry.route, previous ? &*previous : nullptr);
    // Must come before the append: a failure then needs no undoing, and depth() still equals the
    // index the new entry will get, which RouteHost uses as its z.
    if (_presenter) {
        QString error;
        if (!_presenter->present(entry, animate, &error)) {
            qWarning().noquote() << "Route" << entry.route.nameOr(QStringLiteral("null"))
                                 << "not opened:" << error;
            return false;
        }
    }
    _stack.append(std::move(entry));
    const NavRoute route = _stack.last().route;
    if (_presenter)
        _presenter->stackChanged();
    for (NavigatorObserver *o : std::as_const(_observers))
        o->didPush(route, previous ? &*previous : nullptr);
    notifyTopChange(previous ? &*previous : nullptr);
    Q_EMIT stackChanged();
    return true;
}

bool Navigator::pushNamed(const QString &name, const Json &arguments, QObject *context, PopCallback onPopped)
{
    QVariantMap properties;
    QString error;
    // Nothing has changed yet when this refuses. Success also proves that the name is in the
    // table, so find() below can't return null.
    if (!RouteTable::build(name, arguments, &properties, &error)) {
        qWarning().noquote() << "Type error while building route" << name << ":" << error;
        return false;
    }
    NavEntry entry;
    entry.route.id = _nextId++;
    entry.route.name = name;
    entry.route.arguments = arguments;
    entry.viewType = RouteTable::find(name)->pageType;
    entry.properties = properties;
    entry.popContext = context;
    entry.contextGiven = context != nullptr;
    entry.onPopped = std::move(onPopped);
    // The very first page appears without sliding in.
    return insert(std::move(entry), !_stack.isEmpty());
}

bool Navigator::pushNamedAndRemoveAll(const QString &name, const Json &arguments)
{
    // Taken before the push, so it lists exactly the routes to remove. With A and B open, pushing
    // C gives A, B, C; then B goes with A reported under it, and A goes with nothing under it. Pop
    // callbacks of the removed routes don't run.
    const QList<NavEntry> below = _stack;
    if (!pushNamed(name, arguments))
        return false;
    // Remove every route under the new one, from the top down; each removal is announced
    // with the route that now lies under it.
    for (qsizetype i = below.size() - 1; i >= 0; --i) {
        const quint64 id = below[i].route.id;
        qsizetype at = -1;
        // Looked up afresh by id, as observers told in an earlier round may have changed the
        // stack; a route already gone is skipped.
        for (qsizetype k = 0; k < _stack.size(); ++k) {
            if (_stack[k].route.id == id)
                at = k;
        }
        if (at < 0)
            continue;
        NavEntry removed = _stack.takeAt(at);
        if (_presenter)
            _presenter->dismiss(removed, false);
        const NavRoute *under = at > 0 ? &_stack[at - 1].route : nullptr;
        for (NavigatorObserver *o : std::as_const(_observers))
            o->didRemove(removed.route, under);
    }
    if (_presenter)
        _presenter->stackChanged();
    Q_EMIT stackChanged();
    return true;
}

quint64 Navigator::showDialog(const QString &viewType, const QVariantMap &properties, QObject *context,
                              PopCallback onPopped)
{
    NavEntry entry;
    entry.route.id = _nextId++;
    entry.route.isDialog = true;
    entry.viewType = viewType;
    entry.properties = properties;
    entry.popContext = context;
    entry.contextGiven = context != nullptr;
    entry.onPopped = std::move(onPopped);
    // Read before the entry is moved away. Ids start at 1, which leaves 0 free to mean failure.
    const quint64 id = entry.route.id;
    return insert(std::move(entry), false) ? id : 0;
}

bool Navigator::pop(const QVariant &result)
{
    if (_stack.isEmpty())
        return false;
    return removeRoute(_stack.last().route.id, result);
}

bool Navigator::removeRoute(quint64 id, const QVariant &result)
{
    qsizetype at = -1;
    for (qsizetype k = 0; k < _stack.size(); ++k) {
        if (_stack[k].route.id == id)
            at = k;
    }
    if (at < 0)
        return false;
    // Settled before the entry is taken out, as it decides both the exit animation and whether
    // observers hear of a pop or a removal.
    const bool wasTop = at == _stack.size() - 1;
    NavEntry removed = _stack.takeAt(at);
    if (_presenter) {
        _presenter->dismiss(removed, wasTop && !removed.route.isDialog);
        _presenter->stackChanged();
    }
    const NavRoute *under = at > 0 ? &_stack[at - 1].route : nullptr;
    if (wasTop) {
        for (NavigatorObserver *o : std::as_const(_observers))
            o->didPop(removed.route, under);
        notifyTopChange(&removed.route);
    } else {
        for (NavigatorObserver *o : std::as_const(_observers))
            o->didRemove(removed.route, under);
    }
    Q_EMIT stackChanged();
    // A callback given with a context runs only while that context lives.
    if (removed.onPopped && (!removed.contextGiven || removed.popContext))
        removed.onPopped(result);
    return true;
}

bool Navigator::maybePop()
{
    if (_stack.isEmpty())
        return false;
    // The view is asked even when it is the only one, so a lone page can still handle the back
    // action itself. A view without handleBack() can't refuse.
    if (QObject *view = _stack.last().view) {
        const QMetaObject *mo = view->metaObject();
        if (mo->indexOfMethod("handleBack()") >= 0) {
            QVariant refused;
            QMetaObject::invokeMethod(view, "handleBack", Q_RETURN_ARG(QVariant, refused));
            if (refused.toBool())
                return false;
        }
    }
    if (_stack.size() < 2)
        return false;
    return pop();
}

// With an empty stack there is no top to report. The id check keeps quiet when the top is still
// the same route.
void Navigator::notifyTopChange(const NavRoute *previousTop)
{
    if (_stack.isEmpty())
        return;
    const NavRoute &top = _stack.last().route;
    if (previousTop && previousTop->id == top.id)
        return;
    for (NavigatorObserver *o : std::as_const(_observers))
        o->didChangeTop(top, previousTop);
}

// A value that isn't callable, such as the default undefined, gives an empty function, which
// removeRoute skips. If the engine is gone by then, the script function is passed undefined.
Navigator::PopCallback Navigator::jsCallback(const QJSValue &callback)
{
    if (!callback.isCallable())
        return {};
    return [this, callback](const QVariant &result) {
        QJSValue fn = callback;
        fn.call({_engine ? _engine->toScriptValue(result) : QJSValue()});
    };
}

bool Navigator::push(const QString &name, const QJSValue &arguments, const QJSValue &onPopped)
{
    return pushNamed(name, json::fromJSValue(arguments), nullptr, jsCallback(onPopped));
}

bool Navigator::pushAndRemoveAll(const QString &name, const QJSValue &arguments)
{
    return pushNamedAndRemoveAll(name, json::fromJSValue(arguments));
}

quint64 Navigator::openDialog(const QString &viewType, const QJSValue &properties, const QJSValue &onPopped)
{
    // Omitted properties are undefined and become an empty map. No context is given, so the
    // callback isn't tied to any object's life.
    return showDialog(viewType, properties.toVariant().toMap(), nullptr, jsCallback(onPopped));
}

#include "moc_navigator.cpp"
