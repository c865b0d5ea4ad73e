/*
 * Loads a QML page whose NetErrorDialog panel lies over a page-wide MouseArea, and checks the
 * panel's texts, callbacks and input blocking. Handlers in the QML count what reaches the panel's
 * signals and the page, and the tests read those counters back as properties. Setting the root's
 * error flag to false hides the panel, so the same input can be shown to reach the page. Each test
 * function builds its own view, so counters start from zero.
 */
#include "tests/support/view_fixture.h"

#include <QTest>

namespace {

// A page with a button of its own, covered by the panel while its error flag is set.
const QByteArray pageQml = R"(
import QtQuick
import Kalvo
Window {
    width: 1920
    height: 1080
    property bool error: true
    property int retries: 0
    property int closes: 0
    MouseArea {
        objectName: "page"
        property int taps: 0
        property int wheels: 0
        anchors.fill: parent
        onClicked: taps++
        onWheel: wheels++
    }
    NetErrorDialog {
        objectName: "panel"
        anchors.fill: parent
        visible: error
        onRetry: retries++
        onClose: closes++
    }
}
)";

} // namespace

class TestNetErrorDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsItsTexts()
    {
        ViewFixture view(pageQml);
        // QVERIFY leaves the test function on failure, so nothing below runs with a null window.
        QVERIFY(view.window);
        QStringList texts;
        const QList<QQuickItem *> items = view.find(QStringLiteral("panel"))->findChildren<QQuickItem *>();
        for (QQuickItem *item : items) {
            // An item without a text property yields an invalid QVariant and is skipped; this
            // finds labels without depending on their type.
            if (item->property("text").isValid())
                texts << item->property("text").toString();
        }
        QVERIFY(texts.contains(QStringLiteral("网络连接错误")));
        QVERIFY(texts.contains(QStringLiteral("请检查网络连接后重试")));
        QVERIFY(texts.contains(QStringLiteral("重试")));
    }

    // Each press runs its callback once; the panel stays until the page stops showing it.
    void retryAndClose()
    {
        ViewFixture view(pageQml);
        QVERIFY(view.window);
        QQuickItem *retry = view.find(QStringLiteral("retryButton"));
        QQuickItem *close = view.find(QStringLiteral("closeControl"));
        QVERIFY(retry && close);
        view.tap(retry);
        view.tap(retry);
        QCOMPARE(view.root()->property("retries").toInt(), 2);
        QCOMPARE(view.root()->property("closes").toInt(), 0);
        QVERIFY(view.find(QStringLiteral("panel"))->isVisible());
        view.tap(close);
        QCOMPARE(view.root()->property("closes").toInt(), 1);
        QCOMPARE(view.root()->property("retries").toInt(), 2);
        // The page fills the same area under the panel, so a press that leaked through would have
        // counted here.
        QCOMPARE(view.find(QStringLiteral("page"))->property("taps").toInt(), 0);

        // A reload that worked clears the flag: the page's own controls answer again.
        view.root()->setProperty("error", false);
        // The hidden button now only supplies a position: retries stays at 2 while the page's taps
        // goes from 0 to 1.
        view.tap(retry);
        QCOMPARE(view.root()->property("retries").toInt(), 2);
        QCOMPARE(view.find(QStringLiteral("page"))->property("taps").toInt(), 1);
    }

    // Taps and the wheel on the dimmed area and on the box stop at the panel.
    void swallowsInput_data()
    {
        // The column name must match the QFETCH variable in swallowsInput, which runs once per
        // row.
        QTest::addColumn<QPoint>("at");
        QTest::newRow("dimmed corner") << QPoint(20, 20);
        QTest::newRow("dimmed edge") << QPoint(1900, 540);
        QTest::newRow("box, between its controls") << QPoint(800, 630);
    }
    void swallowsInput()
    {
        QFETCH(QPoint, at);
        ViewFixture view(pageQml);
        QVERIFY(view.window);
        view.tapAt(at);
        QTest::mouseClick(view.window, Qt::RightButton, {}, at);
        // An angle delta of -120 is one notch of an ordinary wheel, in eighths of a degree.
        QWheelEvent wheel(at, view.window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.window, &wheel);
        QQuickItem *page = view.find(QStringLiteral("page"));
        QCOMPARE(page->property("taps").toInt(), 0);
        QCOMPARE(page->property("wheels").toInt(), 0);
        // Neither counter ever decreases, so a zero sum means both are zero.
        QCOMPARE(view.root()->property("retries").toInt() + view.root()->property("closes").toInt(), 0);

        // Without the panel the same input reaches the page.
        view.root()->setProperty("error", false);
        view.tapAt(at);
        // A fresh event is built because delivery can change the accepted state of the first.
        QWheelEvent again(at, view.window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.window, &again);
        // Exactly 1 also shows that the earlier blocked input was not delivered late.
        QCOMPARE(page->property("taps").toInt(), 1);
        QCOMPARE(page->property("wheels").toInt(), 1);
    }
};

QTEST_MAIN(TestNetErrorDialog)
#include "tst_net_error_dialog.moc"
