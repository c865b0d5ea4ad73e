#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

// A window built from a QML snippet that imports the application's modules, shown and
// exposed, with helpers to find its items and tap them.
class ViewFixture
{
public:
    explicit ViewFixture(const QByteArray &qml)
    {
        _engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/tests/View.qml")));
        _object.reset(component.create());
        if (!_object)
            qWarning().noquote() << component.errorString();
        window = qobject_cast<QQuickWindow *>(_object.get());
        if (window) {
            window->show();
            if (!QTest::qWaitForWindowExposed(window))
                window = nullptr;
        }
    }

    // A full-HD window holding the route host, so pages open as the application opens them.
    static QByteArray routeHostScene()
    {
        return "import QtQuick\nimport Kalvo\nimport Kalvo.Core\n"
               "Window { width: 1920; height: 1080\n"
               "  RouteHost { anchors.fill: parent; transitionDuration: 0\n"
               "    Component.onCompleted: ScreenScale.setScreenSize(1920, 1080) } }";
    }

    ~ViewFixture()
    {
        // The window stops drawing, and the calls its render thread posted are delivered while
        // it is there: Qt frees their helper objects only then.
        if (auto *shown = qobject_cast<QQuickWindow *>(_object.get()))
            shown->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // Views waiting for deletion (dismissed routes, removed delegates) go while their
        // engine still lives.
        _object.reset();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickWindow *window = nullptr;
    QObject *root() const { return _object.get(); }

    // The visible-tree item with that object name, wherever it was made (delegates and
    // route views included).
    template <class T = QQuickItem> T *find(const QString &name) const
    {
        return window ? qobject_cast<T *>(findIn(window->contentItem(), name)) : nullptr;
    }

    // Taps `item` at `at` (in its own coordinates), its centre by default.
    void tap(QQuickItem *item, std::optional<QPointF> at = std::nullopt) const
    {
        QVERIFY(item);
        const QPointF local = at.value_or(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(local).toPoint());
    }
    void tapAt(QPoint scenePoint) const { QTest::mouseClick(window, Qt::LeftButton, {}, scenePoint); }

    // The item with that object name below `item` (itself included), in tree order.
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }

private:
    QQmlEngine _engine;
    std::unique_ptr<QObject> _object;
};
