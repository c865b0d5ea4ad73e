/*
 * Makes a RouteHost from a piece of QML inside a real window, then drives the shared Navigator
 * from C++ and looks at the items the host has made for it. Each navigator entry holds a pointer
 * to its view, so the tests go from a route id to an item. Every test starts on the sign-in page,
 * which the host itself opens. Transitions run in the event loop, so positions and removals are
 * waited for.
 */
#include "base/provider_create.h"
#include "pages/list_page_state.h"
#include "providers/list_provider.h"
#include "routes/navigator.h"
#include "tests/support/test_env.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>

// The navigator's QML host: pages made with their arguments, dialogs over the page below,
// covered pages kept alive, and views the host cannot make refused.
class TestRouteHost : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempSettings> settings;
    // Owns the window, the engine and, through setParent() in init(), the host, so resetting it
    // takes them all down.
    std::unique_ptr<QQuickView> view;
    Navigator &nav = Navigator::instance();

    // Null when the navigator has no entry for the id or the view is no item. Tests that watch an
    // item go take their pointer before the pop.
    QQuickItem *viewOf(quint64 id) const
    {
        const NavEntry *e = nav.entry(id);
        return e ? qobject_cast<QQuickItem *>(e->view.data()) : nullptr;
    }
    quint64 topId() const { return nav.top() ? nav.top()->route.id : 0; }

private Q_SLOTS:
    void init()
    {
        settings = std::make_unique<TempSettings>();
        resetApplicationState();
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath("qrc:/qt/qml");
        view->resize(1280, 720);
        // The transition of 50 ms keeps the run short but still leaves a span in which a popped
        // page is on its way out, which two tests look at.
        QQmlComponent host(view->engine());
        host.setData(
            "import QtQuick\nimport Kalvo\nRouteHost { width: 1280; height: 720; initialRoute: \"login\"; "
            "transitionDuration: 50 }",
            QUrl());
        QQuickItem *item = qobject_cast<QQuickItem *>(host.create());
        QVERIFY2(item, qPrintable(host.errorString()));
        // Two parents for two jobs: the parent item puts the host in the window's scene, and the
        // QObject parent makes the window delete it. The object from create() belongs to the
        // caller, so without the second it would outlive the window.
        item->setParentItem(view->contentItem());
        item->setParent(view.get());
        view->show();
    }

    void cleanup()
    {
        view.reset();
        resetApplicationState();
    }

    void initialRouteIsTheSignInPage()
    {
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.topName(), QStringLiteral("login"));
        QVERIFY(viewOf(topId()));
    }

    void pageReceivesItsArguments()
    {
        QVERIFY(nav.pushNamed(
            "list",
            Json::parse(R"({"sectionId":20,"subjectId":3,"isShowInfo":false,"subject":"初中英语"})")));
        QQuickItem *page = viewOf(topId());
        QVERIFY(page);
        QCOMPARE(page->property("sectionId").toInt(), 20);
        QCOMPARE(page->property("subjectId").toInt(), 3);
        QCOMPARE(page->property("isShowInfo").toBool(), false);
        QCOMPARE(page->property("subject").toString(), QStringLiteral("初中英语"));

        QVERIFY(nav.pushNamed("review", Json::parse(R"({"textbookId":7,"subject":"数学"})")));
        // An argument that may be left out reaches the page as null.
        QVERIFY(viewOf(topId())->property("lessonId").isNull());
        QVERIFY(nav.pushNamed(
            "breakthrough",
            Json::parse(
                R"({"textbookId":7,"subject":"数学","lessonId":1,"lessonsStatus":[{"id":4,"status":1}]})")));
        const QVariantList status = viewOf(topId())->property("lessonsStatus").toList();
        QCOMPARE(status.size(), 1);
        QCOMPARE(status[0].toMap().value("id").toInt(), 4);
    }

    // A page's id arguments are whole numbers of any size: its QML properties hold them as
    // numbers, not cut to 32 bits, and its holder fetches with them.
    void courseListTakesIdsOfAnySize_data() { addIdsOfAnySize(); }
    void courseListTakesIdsOfAnySize()
    {
        QFETCH(qint64, id);
        // The two ids differ by one, so a mix-up between them would show.
        Json arguments{
            {"sectionId", id}, {"subjectId", id - 1}, {"isShowInfo", true}, {"subject", "初中数学"}};
        QVERIFY(nav.pushNamed("list", arguments));
        QQuickItem *page = viewOf(topId());
        QVERIFY(page);
        // Read as a double, which holds whole numbers exactly up to 2^53; toInt() could not give
        // back an id beyond 32 bits.
        QCOMPARE(qint64(page->property("sectionId").toDouble()), id);
        QCOMPARE(qint64(page->property("subjectId").toDouble()), id - 1);
        ListProvider *holder = page->findChild<ListProvider *>();
        QVERIFY(holder);
        QCOMPARE(holder->sectionId(), id);
        QCOMPARE(holder->subjectId(), id - 1);
        JCOMPARE(holder->requestParams()["section_id"], Json(id));
        ListPageState *state = page->findChild<ListPageState *>();
        QVERIFY(state);
        QCOMPARE(state->sectionId(), id);
        QCOMPARE(quint64(state->routeId()), topId());
    }

    void coveredPagesStayAliveAndDialogsShowThePageBelow()
    {
        const quint64 login = topId();
        // A QPointer turns null when its item is deleted, so the later checks tell hidden from
        // destroyed.
        QPointer<QQuickItem> loginView = viewOf(login);
        nav.pushNamed("index");
        const quint64 index = topId();
        QTRY_VERIFY(!loginView->isVisible()); // hidden once fully covered, never destroyed
        QVERIFY(loginView);

        // A view that cannot be made is refused and nothing changes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Route null not opened: .*NoSuchView"));
        QCOMPARE(nav.showDialog("NoSuchView", {}), quint64(0));
        QCOMPARE(topId(), index);
        QVERIFY(loginView);
    }

    void dialogDrawsOverTheVisiblePage()
    {
        nav.pushNamed("index");
        const quint64 index = topId();
        QTRY_VERIFY(viewOf(index)->x() == 0);
        const quint64 dialog = nav.showDialog("EmptyPage", {});
        QVERIFY(dialog);
        QVERIFY(viewOf(dialog));
        QVERIFY(viewOf(index)->isVisible());
        QVERIFY(viewOf(dialog)->z() > viewOf(index)->z());
        QVERIFY(nav.removeRoute(dialog));
        QCOMPARE(topId(), index);
    }

    void poppedPageSlidesOutThenGoes()
    {
        nav.pushNamed("index");
        QPointer<QQuickItem> page = viewOf(topId());
        QTRY_COMPARE(page->x(), 0.0);
        nav.pop();
        // pop() has returned and no event loop has run since, so the item must still be here. The
        // retry below lets the loop turn until the slide ends and the pointer clears.
        QVERIFY(page); // still sliding out
        QTRY_VERIFY(!page);
        QVERIFY(viewOf(topId())->isVisible());
    }

    void viewsGoWithTheirWindow()
    {
        const QPointer<QQuickItem> covered = viewOf(topId());
        nav.pushNamed("index");
        QPointer<QQuickItem> leaving = viewOf(topId());
        QTRY_COMPARE(leaving->x(), 0.0);
        nav.pushNamed("list", Json::parse(R"({"sectionId":20,"subjectId":3})"));
        const QPointer<QQuickItem> top = viewOf(topId());
        nav.pop();
        nav.pop();
        QVERIFY(leaving); // still sliding out
        QVERIFY(covered && top);

        // Nothing is left for an event loop that the end of a run never turns.
        view.reset();
        // No loop turns between the reset and these checks, so views put off with deleteLater()
        // would still be set here. The navigator's stack must empty along with the host.
        QVERIFY(!covered);
        QVERIFY(!leaving);
        QVERIFY(!top);
        QCOMPARE(nav.depth(), 0);
    }

    void holdersAreMadeAtTheirFirstLookUp()
    {
        QStringList order;
        for (const auto &r : ProviderCreate::providers())
            order.append(r.name);
        QCOMPARE(order, (QStringList{"LoginProvider", "LessonProvider", "ReviewBookProvider",
                                     "UpdateProvider", "BreakthroughPracticeProvider", "LessonNewProvider"}));
        // Being listed does not create a holder: with the sign-in page up, nothing has looked this
        // one up yet.
        QVERIFY(!ProviderCreate::instance().isCreated("ReviewBookProvider"));
        QQmlComponent reader(view->engine());
        // Creating the object evaluates its binding, and that read from QML is the first look-up.
        reader.setData(
            "import QtQuick\nimport Kalvo.Core\nQtObject { property var holder: ReviewBookProvider }",
            QUrl());
        std::unique_ptr<QObject> object(reader.create());
        QVERIFY2(object, qPrintable(reader.errorString()));
        QVERIFY(ProviderCreate::instance().isCreated("ReviewBookProvider"));
        // QML and C++ must get the same instance, or a page and the code behind it would work on
        // different data.
        QCOMPARE(object->property("holder").value<QObject *>(),
                 ProviderCreate::instance().lookup("ReviewBookProvider"));
        QVERIFY(!ProviderCreate::instance().isCreated("LessonNewProvider"));
    }
};

QTEST_MAIN(TestRouteHost)
#include "tst_route_host.moc"
