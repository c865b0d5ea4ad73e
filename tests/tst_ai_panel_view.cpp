#include "platform/screen_util.h"
#include "routes/navigator.h"
#include "tests/support/ai_panel_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"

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

    // The input's hint is smaller than what is typed; both grow while a keyboard is up.
    void inputSizes()
    {
        openPanel();
        auto *input = view->find(QStringLiteral("input"));
        auto *hint = view->find(QStringLiteral("inputHint"));
        QVERIFY(input && hint);
        auto sizes = [&] {
            return QList<int>{hint->property("font").value<QFont>().pixelSize(),
                              input->property("font").value<QFont>().pixelSize()};
        };
        const auto sp = [](qreal v) { return int(ScreenUtil::instance().sp(v)); };
        QCOMPARE(sizes(), (QList<int>{sp(16), sp(18)}));
        QVERIFY(hint->isVisible());
        auto *panel = view->root()->findChild<AiTeacherNewWidgetState *>();
        panel->keyboardInsetChanged(view->window->height() * 0.4, view->window->height());
        QTRY_VERIFY(panel->isKeyboardVisible());
        QTRY_COMPARE(sizes(), (QList<int>{sp(20), sp(22)}));
        holder().setInputText(QStringLiteral("为什么"));
        QTRY_VERIFY(!hint->isVisible());
    }

    // The greeting is laid out again when the window grows: it stays one whole line beside its
    // marker.
    void theGreetingFollowsTheWindow()
    {
        holder().changeAiType(0);
        ScreenUtil::instance().setScreenSize(1280, 720);
        openPanel();
        QQuickItem *greeting = nullptr;
        QTRY_VERIFY((greeting = view->find(QStringLiteral("greeting"))));
        auto oneWholeLine = [greeting] {
            const qreal natural =
                greeting->property("htmlLayout").value<QObject *>()->property("implicitWidth").toReal();
            return natural > 0 && natural <= greeting->width() &&
                   greeting->height() < 2 * ScreenUtil::instance().sp(20) * 1.6;
        };
        QTRY_VERIFY(oneWholeLine());
        ScreenUtil::instance().setScreenSize(1600, 1200);
        view->window->resize(700, 1200);
        QTRY_VERIFY(oneWholeLine());
        QCOMPARE(greeting->property("fontSize").toReal(), ScreenUtil::instance().sp(20));
    }

    // What the panel writes to the debug console: the head's status at every change of the
    // holder, and each row built with the keys its rows hold.
    void diagnostics()
    {
        holder().changeAiType(0);
        LessonWorld::settleNotifications();
        QTest::ignoreMessage(QtDebugMsg, "aiStatus:0");
        // The greeting is row 0 under the key -1; the spacer, and then the entry asked at once,
        // are row 1, both under the key 0 while there is no other entry.
        QTest::ignoreMessage(QtDebugMsg, "index = [0]");
        QTest::ignoreMessage(QtDebugMsg, "index = [1]");
        QTest::ignoreMessage(QtDebugMsg, "index = [1]");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                             "^_itemKeys = \\{-1: \\[key#\\d+\\], 0: \\[key#\\d+\\]\\}$")));
        openPanel();
        QVERIFY(world->chatsCome(1));
        QTRY_VERIFY(view->find(QStringLiteral("questionBubble")));
        QTest::ignoreMessage(QtDebugMsg, "aiStatus:3");
        holder().changeAiStatus(3);
        LessonWorld::settleNotifications();
        // Not only a change of the status: every change of the holder.
        QTest::ignoreMessage(QtDebugMsg, "aiStatus:3");
        holder().setFinish(false);
        LessonWorld::settleNotifications();
    }

    // An answer whose stream broke off keeps what came, and one short line under it says it was
    // interrupted; a complete answer has no such line.
    void anInterruptedAnswerSaysSo_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("partial");
        QTest::addColumn<bool>("interrupted");
        QTest::newRow("complete") << "end"
                                  << "勾股定理说" << false;
        QTest::newRow("HTTP 500") << "500"
                                  << "" << true;
        QTest::newRow("dropped after pieces") << "drop"
                                              << "勾股定理说" << true;
        QTest::newRow("silent past the time-out") << "silent"
                                                  << "勾股定理说" << true;
        QTest::newRow("ended without its end") << "close"
                                               << "勾股定理说" << true;
    }
    void anInterruptedAnswerSaysSo()
    {
        QFETCH(QString, ending);
        QFETCH(QString, partial);
        QFETCH(bool, interrupted);
        if (ending == u"500") {
            service.handle(QStringLiteral("sendChat"),
                           [](const Json &, FakeService::Exchange &x) { x.reply(500, "{}"); });
        }
        openPanel();
        QVERIFY(world->chatsCome(1));
        if (ending != u"500") {
            QTRY_COMPARE(world->streams.size(), 1);
            QPointer<FakeService::Exchange> x = world->streams[0];
            x->chunk(chatFrame(Json{{"type", "answer"}, {"answer", "勾股定理"}, {"chat_id", 9}}));
            x->chunk(chatFrame(Json{{"type", "answer"}, {"answer", "说"}}));
            QTRY_COMPARE(holder().answer(), partial);
            if (ending == u"end")
                x->chunk(chatFrame(Json{{"type", "end"}, {"answer", ""}})).endChunked();
            else if (ending == u"drop")
                x->drop();
            else if (ending == u"silent")
                world->clock.advance(Agent::defaultStreamReceiveTimeout);
            else
                x->endChunked();
        }
        QVERIFY(world->answerEnded());
        QTRY_VERIFY(!holder().isAnswering());
        QCOMPARE(json::text(holder().chatList().back()["answer"]), partial);

        QQuickItem *note = view->find(QStringLiteral("interruptedNote"));
        QVERIFY(note);
        QTRY_COMPARE(shown(note), interrupted);
        QCOMPARE(shown(view->find(QStringLiteral("answer"))), !partial.isEmpty());
        if (interrupted)
            QCOMPARE(note->property("text").toString(), QStringLiteral("回答中断了，可以再问一次"));
        // Asking again starts an answer of its own, without the line.
        world->answerFully(9);
        QVERIFY(view->root()->findChild<AiTeacherNewWidgetState *>()->ask(QStringLiteral("再说一遍")));
        QVERIFY(world->chatsCome(2));
        QVERIFY(world->answerEnded());
        QTRY_COMPARE(holder().chatList().size(), size_t(2));
        QCOMPARE(holder().chatList().back().contains("interrupted"), false);
    }
};

KALVO_QUICK_TEST_MAIN(TestAiPanelView)
#include "tst_ai_panel_view.moc"
