#pragma once

#include "routes/navigator.h"
#include "tests/support/view_fixture.h"

#include <QObject>
#include <QQuickItem>
#include <memory>

// A test of pages drawn over the route host: the scene it opens them in, and what it asks of
// the page on top. The test makes `view` in its init() and lets it go in its cleanup().
class RouteHostTest : public QObject
{
protected:
    std::unique_ptr<ViewFixture> view;
    Navigator &nav = Navigator::instance();

    QQuickItem *top() const
    {
        return nav.top() ? qobject_cast<QQuickItem *>(nav.top()->view.data()) : nullptr;
    }
    QQuickItem *item(const QString &name) const { return ViewFixture::findIn(top(), name); }
    QQuickItem *inItem(const QString &parent, const QString &name) const
    {
        return ViewFixture::findIn(item(parent), name);
    }
    // Taps `target` when it is shown; false when it is missing or hidden.
    bool click(QQuickItem *target)
    {
        if (!target || !target->isVisible())
            return false;
        view->tap(target);
        return true;
    }
};
