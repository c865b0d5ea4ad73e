/*
 * Draws the side panel's tabs and the lesson catalogue in a real window, taps them and checks both
 * the items on screen and the lesson provider behind them. For each test init() loads a
 * LessonWorld and then builds the view from panelQml; cleanup() takes them down in reverse. A tap
 * runs through the QML into the provider, and tap() settles the notifications before the test
 * reads the result. The duration text and the slider thumb are tested beside this without using
 * the panel.
 */
#include "providers/lesson_chat_model.h"
#include "tests/support/lesson_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"
#include "video_time_text.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// The side panel's two tabs over the catalogue, as the lesson page lays them out; each tab's
// handler switches the tab and notes how long the conversation was when it ran.
const QByteArray panelQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core

Window {
    width: 348
    height: 900
    color: "#10213a"
    property int itemTaps: 0
    property var tapsSeen: []

    // Takes the catalogue's taps, as the page's state does; never started.
    LessonPageNewState { id: pageState }

    Row {
        id: tabs
        width: parent.width
        VideoTabNewWidget {
            width: parent.width / 2
            index: 0
            title: "目录"
            pageState: pageState
            onTap: {
                tapsSeen = tapsSeen.concat([LessonNewProvider.chats.rowCount()])
                LessonNewProvider.changeTab()
            }
        }
        VideoTabNewWidget {
            width: parent.width / 2
            index: 1
            pageState: pageState
            onTap: {
                tapsSeen = tapsSeen.concat([LessonNewProvider.chats.rowCount()])
                LessonNewProvider.changeTab()
            }
        }
    }
    VideoCatalogNewWidget {
        objectName: "catalog"
        anchors.top: tabs.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        pageState: pageState
        onItemTap: itemTaps += 1
    }
}
)";

} // namespace

// The catalogue and the side panel's tabs as drawn, driven by taps; the shared duration text and
// slider thumb.
class TestLessonCatalog : public QObject
{
    Q_OBJECT

    SignInService service;
    // Refers to the service declared above, which is therefore created earlier and destroyed later
    // than the world. The view comes last because its QML reads the provider's data.
    std::unique_ptr<LessonWorld> world;
    std::unique_ptr<ViewFixture> view;

    // The provider whose state the taps change; the tests read it to compare the data with what is
    // drawn.
    LessonNewProvider &holder() { return world->holder(); }
    bool shown(const QString &name) const
    {
        // An item that does not exist and one folded to zero height both count as not shown, so
        // callers need not know how a closed chapter hides its items.
        QQuickItem *item = view->find(name);
        return item && item->isVisible() && item->height() > 0;
    }
    // Asks for indexes 0 to 5 by object name. An item beyond that would go unnoticed, so a longer
    // lesson needs a higher limit.
    QStringList shownItems() const
    {
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            if (shown(QStringLiteral("catalogItem_%1").arg(i)))
                names << QString::number(i);
        }
        return names;
    }
    void tap(const QString &name)
    {
        QQuickItem *item = view->find(name);
        // A failure here leaves only this helper: the test is marked as failed, but its remaining
        // lines still run.
        QVERIFY2(item, qPrintable(name));
        view->tap(item);
        world->settleNotifications();
    }

private Q_SLOTS:
    void init()
    {
        // A view that warns in normal use is broken.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:\\d+")));
        // The lesson must be loaded before the view exists, so that the catalogue finds its
        // chapters when it is built.
        world = std::make_unique<LessonWorld>(service);
        QVERIFY(world->load());
        view = std::make_unique<ViewFixture>(panelQml);
        QVERIFY(view->window);
        // Polls, because the rows need not be laid out at the moment the window is created.
        QTRY_VERIFY(shown("catalogChapter_1"));
    }
    void cleanup()
    {
        // The view goes first, while the data its bindings read is still there.
        view.reset();
        world.reset();
    }

    void chaptersOpenOneAtATime()
    {
        // The first chapter is open without any tap.
        QCOMPARE(shownItems(), (QStringList{"0", "1", "2"}));
        tap("catalogChapter_1");
        // The item marked as an exercise is not listed.
        QTRY_COMPARE(shownItems(), (QStringList{"3", "4"}));
        // A tap on the open chapter closes it and opens no other, so the list becomes empty.
        tap("catalogChapter_1");
        QTRY_COMPARE(shownItems(), QStringList());
        tap("catalogChapter_0");
        QTRY_COMPARE(shownItems(), (QStringList{"0", "1", "2"}));
    }

    void aTapOnAnotherItemGoesThere()
    {
        // The lesson starts at item 0, so this tap aims at the current item: no signal is sent and
        // the index stays.
        tap("catalogItem_0");
        QCOMPARE(view->root()->property("itemTaps").toInt(), 0);
        QCOMPARE(holder().currentIndex(), 0);
        tap("catalogItem_2");
        QCOMPARE(view->root()->property("itemTaps").toInt(), 1);
        QCOMPARE(holder().currentIndex(), 2);
        QTRY_COMPARE(view->find("catalogItem_2")->property("selected").toBool(), true);
        QCOMPARE(view->find("catalogItem_0")->property("selected").toBool(), false);
    }

    void tabs()
    {
        // The fake reply is one complete event with a one-character answer, sent as a single
        // chunk.
        service.handle("sendChat", [](const Json &, FakeService::Exchange &x) {
            x.beginChunked().chunk("data: {\"type\":\"answer\",\"answer\":\"好\"}\n\n").endChunked();
        });
        holder().sseGetAnswer(Json{{"content", "问"}});
        // Waits for the answer, so that the conversation has its one entry before the tabs are
        // tapped.
        QTRY_VERIFY(!holder().answer().isEmpty());
        world->settleNotifications();

        // The catalogue tab is selected: tapping it does nothing.
        tap("videoTab_0");
        QCOMPARE(view->root()->property("tapsSeen").toList(), QVariantList{});
        // Entering the AI tab keeps the conversation.
        tap("videoTab_1");
        QCOMPARE(holder().tabIndex(), 1);
        QCOMPARE(int(holder().chatList().size()), 1);
        // Leaving it empties the conversation, after the tab's handler has run.
        tap("videoTab_0");
        QCOMPARE(holder().tabIndex(), 0);
        // Each handler run noted the length before calling changeTab(). The second 1 shows that
        // the conversation was still there when the handler for leaving began, while the next line
        // finds it empty.
        QCOMPARE(view->root()->property("tapsSeen").toList(), (QVariantList{1, 1}));
        QCOMPARE(int(holder().chatList().size()), 0);
    }

    void formatDuration_data()
    {
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00";
        // 65999 ms are 65 whole seconds, which gives 01:05; rounding would give 01:06.
        QTest::newRow("fractions dropped") << 65999.0 << "01:05";
        QTest::newRow("just under an hour") << 3599000.0 << "59:59";
        // The hours part appears from 3600 seconds on; one second less still gives two parts.
        QTest::newRow("one hour") << 3600000.0 << "01:00:00";
        // 3725 s = 1 x 3600 + 2 x 60 + 5.
        QTest::newRow("hours, minutes, seconds") << 3725000.0 << "01:02:05";
        // Two digits are the least for the hours, not the most: 360000 s / 3600 = 100.
        QTest::newRow("a hundred hours") << 360000000.0 << "100:00:00";
        QTest::newRow("negative") << -5000.0 << "00:00";
    }
    void formatDuration()
    {
        QFETCH(double, ms);
        QFETCH(QString, text);
        QCOMPARE(VideoTimeText::_formatDuration(ms), text);
    }

    void thumbShape_data()
    {
        QTest::addColumn<bool>("enlarged");
        QTest::addColumn<int>("side");
        QTest::newRow("enlarged") << true << 44;
        // The side is smaller than the thumb's height of 20, so the painted shape reaches beyond
        // the item's own square above and below.
        QTest::newRow("plain") << false << 12;
    }
    void thumbShape()
    {
        QFETCH(bool, enlarged);
        QFETCH(int, side);
        // The flag is written into the QML source as a literal. The offset of 40 leaves black
        // window on every side of the thumb for the pixel checks.
        ViewFixture thumbView(QByteArrayLiteral(R"(
import QtQuick
import Kalvo
Window {
    width: 100; height: 100; color: "black"
    CustomThumbShape { objectName: "thumb"; x: 40; y: 40; thumbWidth: 11; thumbHeight: 20; radius: 6; enlarged: )") +
                              (enlarged ? "true" : "false") + " }\n}\n");
        QQuickItem *thumb = thumbView.find("thumb");
        QVERIFY(thumb);
        QCOMPARE(thumb->implicitWidth(), qreal(side));
        QCOMPARE(thumb->implicitHeight(), qreal(side));
        const QImage image = thumbView.window->grabWindow();
        const qreal dpr = image.devicePixelRatio();
        // Takes a point relative to the thumb's corner at (40, 40). The grabbed image is in device
        // pixels, so the point is scaled: at a ratio of 2, x = 22 becomes (40 + 22) x 2 = 124.
        const auto at = [&](qreal x, qreal y) {
            return image.pixelColor(QPoint(int((40 + x) * dpr), int((40 + y) * dpr)));
        };
        QCOMPARE(at(side / 2.0, side / 2.0), QColor(Qt::white));
        // Only the 11 x 20 thumb is painted, centred in its square.
        QCOMPARE(at(side / 2.0 - 8, side / 2.0), QColor(Qt::black));
        // Half the thumb is 5.5 wide and 10 high, so 8 to the side and 12 down lie just outside
        // it. When enlarged, both points are still inside the square of 44, which shows that the
        // square itself is not painted.
        QCOMPARE(at(side / 2.0, side / 2.0 + 12), QColor(Qt::black));
    }
};

KALVO_QUICK_TEST_MAIN(TestLessonCatalog)
#include "tst_lesson_catalog.moc"
