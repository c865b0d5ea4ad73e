#pragma once

// The application's page stack in a plain view, as the page benchmarks open their pages in it.

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSize>
#include <cstdio>

namespace bench {

// Sizes and colours `view` and puts a RouteHost of that size in it, without page transitions
// and with the design frame set to the size. Null, with the error printed, when it cannot be
// made.
inline QQuickItem *addRouteHost(QQuickView &view, QSize size, const QColor &background)
{
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setColor(background);
    view.resize(size);
    QQmlComponent host(view.engine());
    host.setData(QStringLiteral("import QtQuick\nimport Kalvo\nimport Kalvo.Core\n"
                                "RouteHost { width: %1; height: %2; transitionDuration: 0\n"
                                "  Component.onCompleted: ScreenScale.setScreenSize(%1, %2) }")
                     .arg(size.width())
                     .arg(size.height())
                     .toUtf8(),
                 QUrl());
    auto *root = qobject_cast<QQuickItem *>(host.create());
    if (!root) {
        std::printf("%s\n", qPrintable(host.errorString()));
        return nullptr;
    }
    root->setParentItem(view.contentItem());
    return root;
}

} // namespace bench
