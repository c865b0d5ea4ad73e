#include "routes/navigator.h"
#include "tests/support/quick_test_main.h"
#include "tests/tst_ai_panel_fixture.h"
#include "tests/view_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {

const QByteArray panelQml = R"(
import QtQuick
import Kalvo
import Kalvo.Core

Window {
    width: 560
    height: 1000
    color: "#10213a"
    property int continued: 0
    AiTeacherNewWidget {
        objectName: "panel"
        anchors.fill: parent
        onContinuePlay: continued += 1
    }
}
)";

QByteArray png()
{
    QImage image(QSize(200, 120), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The AI teacher panel as drawn: a picture in an answer opens the viewer, "继续播放" shows under
// the last answer of a video conversation once it has ended, and the field sends on Enter.
class TestAiPanelView : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<AiPanelWorld> world;
    std::unique_ptr<ViewFixture> view;

    LessonNewProvider &holder() { return world->holder(); }
    bool shown(QQuickItem *item) const { return item && item->isVisible() && item->height() > 0; }
    void openPanel()
    {
        view = std::make_unique<ViewFixture>(panelQml);
        QVERIFY(view->window);
    }

private Q_SLOTS:
    void init()
    {
        // A view that warns in normal use is broken.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:\\d+")));
        world = std::make_unique<AiPanelWorld>(service);
        QVERIFY(world->load());
        service.server().onPath(
            QStringLiteral("/figure.png"),
            [](const FakeService::Request &, FakeService::Exchange &x) { x.reply(200, png(), "image/png"); });
    }
    void cleanup()
    {
        view.reset();
        world.reset();
    }

    void pictureOpensTheViewer()
    {
        const QString url = service.baseUrl().toString() + QStringLiteral("/figure.png");
        world->answerWith({Json{{"type", "answer"}, {"answer", json::str(url)}, {"chat_id", 5}},
                           Json{{"type", "end"}, {"answer", ""}}});
        openPanel();
        QVERIFY(world->chatsCome(1));
        QTRY_VERIFY(shown(view->find(QStringLiteral("answer"))));
        QQuickItem *answer = view->find(QStringLiteral("answer"));
        // The picture has its size once loaded.
        QTRY_VERIFY(answer->height() > 100);
        view->tap(answer, QPointF(40, 40));
        QTRY_VERIFY(Navigator::instance().top() && Navigator::instance().top()->route.isDialog);
        QCOMPARE(world->chats().size(), 1);
    }

    void continueUnderTheLastAnswer()
    {
        // Ended by the stream itself: nothing of it comes after.
        world->answerWith({Json{{"type", "answer"}, {"answer", "好的。"}}});
        openPanel();
        QVERIFY(world->chatsCome(1));
        QVERIFY(world->answerEnded());
        QQuickItem *glow = view->find(QStringLiteral("glow"));
        QVERIFY(glow);
        QTRY_VERIFY(!holder().isAnswering());
        QTRY_VERIFY(!glow->isVisible());
        QTRY_VERIFY(shown(view->find(QStringLiteral("continuePlay"))));

        holder().setAnswering(true);
        QTRY_VERIFY(!view->find(QStringLiteral("continuePlay"))->isVisible());
        QTRY_VERIFY(glow->isVisible());
        holder().setAnswering(false);
        QTRY_VERIFY(shown(view->find(QStringLiteral("continuePlay"))));
        view->tap(view->find(QStringLiteral("continuePlay")));
        QTRY_COMPARE(view->root()->property("continued").toInt(), 1);
    }

    // Enter sends what was typed and empties the field; while an answer streams it refuses and
    // the text stays.
    void enterInTheField()
    {
        world->toExercise();
        openPanel();
        auto *input = view->find(QStringLiteral("input"));
        QVERIFY(input);
        input->forceActiveFocus();
        for (char c : {'a', 'b', 'c'})
            QTest::keyClick(view->window, c);
        QTRY_COMPARE(holder().inputText(), QStringLiteral("abc"));
        QTest::keyClick(view->window, Qt::Key_Return);
        QVERIFY(world->chatsCome(1));
        QCOMPARE(json::text(world->chats()[0]["content"]), QStringLiteral("abc"));
        QTRY_COMPARE(input->property("text").toString(), QString());

        holder().setAnswering(true);
        input->forceActiveFocus();
        for (char c : {'x', 'y'})
            QTest::keyClick(view->window, c);
        QTest::keyClick(view->window, Qt::Key_Return);
        QCOMPARE(world->lastToast(), QStringLiteral("请耐心等待上一个答案"));
        QCOMPARE(input->property("text").toString(), QStringLiteral("xy"));
        QCOMPARE(world->chats().size(), 1);
    }
};

KALVO_QUICK_TEST_MAIN(TestAiPanelView)
#include "tst_ai_panel_view.moc"
