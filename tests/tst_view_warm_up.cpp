// What the application prepares for the first question cards after its first frame: the
// views it makes for that are drawn by the window out of sight, and gone once it has drawn
// them laid out, leaving the window as it was.
#include "main/startup.h"
#include "main/view_warm_up.h"
#include "platform/html/html_layout.h"
#include "routes/navigator.h"
#include "tests/support/test_env.h"
#include "tests/support/view_fixture.h"

#include <QTest>

class TstViewWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void drawnOutOfSightThenGone();
    void preparedAfterTheFirstFrameOnceSignedIn_data();
    void preparedAfterTheFirstFrameOnceSignedIn();
};

namespace {

// Every item below `item` that draws something, with its box in the window.
void drawingItems(QQuickItem *item, QList<QPair<QQuickItem *, QRectF>> *out)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->flags().testFlag(QQuickItem::ItemHasContents) && child->width() > 0 && child->height() > 0)
            out->append({child, child->mapRectToScene(QRectF(0, 0, child->width(), child->height()))});
        drawingItems(child, out);
    }
}

} // namespace

void TstViewWarmUp::drawnOutOfSightThenGone()
{
    ViewFixture view("import QtQuick\nWindow { width: 1280; height: 720; color: '#0B1A3A'\n"
                     "  Rectangle { x: 100; y: 100; width: 200; height: 100; color: 'white' } }");
    QVERIFY(view.window);
    QQuickWindow *window = view.window;
    const QList<QQuickItem *> itemsBefore = window->contentItem()->childItems();
    const QImage before = window->grabWindow();

    // Frames the window drew once the stem the warm-up makes was laid out, with its views there.
    int framesLaidOut = 0;
    int viewsSeen = 0;
    QStringList inSight;
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [&] {
            auto *stage = window->contentItem()->findChild<QQuickItem *>(QStringLiteral("viewWarmUpStage"));
            if (!stage || stage->childItems().isEmpty())
                return;
            QList<QPair<QQuickItem *, QRectF>> drawn;
            drawingItems(stage, &drawn);
            for (const auto &[item, box] : drawn) {
                if (box.right() > 0)
                    inSight << QStringLiteral("%1 at %2,%3")
                                   .arg(item->metaObject()->className())
                                   .arg(box.x())
                                   .arg(box.y());
            }
            viewsSeen = qMax(viewsSeen, int(stage->childItems().size()));
            auto *layout = stage->childItems().constFirst()->property("htmlLayout").value<HtmlLayout *>();
            if (layout && layout->settled() && stage->isVisible())
                ++framesLaidOut;
        },
        Qt::QueuedConnection);

    ViewWarmUp::start(qmlEngine(view.root()), window);
    QTRY_VERIFY_WITH_TIMEOUT(ViewWarmUp::finished(), 60000);

    QVERIFY2(inSight.isEmpty(), qPrintable(inSight.join(QLatin1String("; "))));
    QCOMPARE(viewsSeen, 5); // a stem, three sets of options, a card of the review book
    QVERIFY2(framesLaidOut >= 2, qPrintable(QString::number(framesLaidOut)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window->contentItem()->findChild<QQuickItem *>(QStringLiteral("viewWarmUpStage")));
    QCOMPARE(window->contentItem()->childItems(), itemsBefore);
    QCOMPARE(window->grabWindow(), before);
}

// The warm-up and the video library's check serve only the pages after the sign-in page: they
// start at the first frame drawn once a page other than it is on the stack, and only once.
void TstViewWarmUp::preparedAfterTheFirstFrameOnceSignedIn_data()
{
    QTest::addColumn<QStringList>("stack"); // routes pushed in order; "dialog" opens a dialog
    QTest::addColumn<int>("runs");
    QTest::newRow("sign-in page") << QStringList{"login"} << 0;
    QTest::newRow("a dialog over the sign-in page") << QStringList{"login", "dialog"} << 0;
    QTest::newRow("signed in") << QStringList{"login", "index"} << 1;
    QTest::newRow("signed in, then further pages") << QStringList{"login", "index", "dialog", "/"} << 1;
    QTest::newRow("signed out and in again")
        << QStringList{"login", "index", "login*", "index"} << 1; // "*": the others removed
}

void TstViewWarmUp::preparedAfterTheFirstFrameOnceSignedIn()
{
    QFETCH(QStringList, stack);
    QFETCH(int, runs);
    resetApplicationState();
    ViewFixture view("import QtQuick\nWindow { width: 320; height: 240; color: 'black' }");
    QVERIFY(view.window);
    QQuickWindow *window = view.window;
    int frames = 0;
    connect(
        window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; }, Qt::QueuedConnection);
    auto drawTwice = [&] {
        for (int i = 0; i < 2; ++i) {
            const int before = frames;
            window->update();
            QTRY_VERIFY(frames > before);
        }
    };
    int ran = 0;
    int framesWhenRun = -1;
    Startup::afterSignIn(window, [&] {
        ++ran;
        framesWhenRun = frames;
    });
    Navigator &navigator = Navigator::instance();
    for (const QString &route : stack) {
        const int ranBefore = ran;
        if (route == QLatin1String("dialog"))
            QVERIFY(navigator.showDialog(QStringLiteral("EmptyPage"), {}));
        else if (route.endsWith(QLatin1Char('*')))
            QVERIFY(navigator.pushNamedAndRemoveAll(route.chopped(1)));
        else
            QVERIFY(navigator.pushNamed(route));
        QCOMPARE(ran, ranBefore); // never as the stack changes, only at a frame after it
        drawTwice();
    }
    QCOMPARE(ran, runs);
    if (runs)
        QVERIFY(framesWhenRun >= 1);
    resetApplicationState();
}

QTEST_MAIN(TstViewWarmUp)
#include "tst_view_warm_up.moc"
