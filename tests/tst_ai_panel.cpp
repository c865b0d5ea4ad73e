#include "tests/support/ai_panel_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QString content(const Json &param)
{
    return json::text(json::member(param, "content"));
}
QString bot(const Json &param)
{
    return json::text(json::member(param, "bot"));
}

} // namespace

// The AI teacher panel's logic on the lesson holder: the requests it sends for a video and an
// exercise, the refusals of the input field, the answering state after the frame, the idle
// count and the head, all against the fake chat service and on the manual clock.
class TestAiPanel : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<AiPanelWorld> world;

    LessonNewProvider &holder() { return world->holder(); }

private Q_SLOTS:
    void init()
    {
        world = std::make_unique<AiPanelWorld>(service);
        QVERIFY(world->load());
    }
    void cleanup()
    {
        world->panel.reset();
        world.reset();
    }

    // Opening the tab on a video asks the teacher once, about the place in the video: the
    // request's keys and the info's in their order, the info as compact text.
    void raiseBotInfo_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QByteArray>("info");
        QTest::newRow("83.5 s into the first video")
            << 0 << qint64(83500)
            << QByteArray(
                   R"({"lesson_id":"35","knowledge":"一、新知","link":"引入：勾股定理","src":"a.mp4","second":"83500"})");
        QTest::newRow("a video of the second chapter")
            << 5 << qint64(999)
            << QByteArray(
                   R"({"lesson_id":"35","knowledge":"二、练习","link":"知识梳理","src":"c.mp4","second":"999"})");
        QTest::newRow("an item without id, name or src")
            << -1 << qint64(0)
            << QByteArray(R"({"lesson_id":"35","knowledge":"","link":"","src":"","second":"0"})");
    }
    void raiseBotInfo()
    {
        QFETCH(int, item);
        QFETCH(qint64, position);
        QFETCH(QByteArray, info);
        if (item < 0) {
            holder().changeVideoUrls(5, Json{{"type", "video"}});
            item = 5;
        }
        holder().changePage(item);
        holder().updatePosition(position);
        world->open();
        QVERIFY(world->chatsCome(1));
        QCOMPARE(world->chats().size(), 1);
        const QByteArray expected = R"({"info":)" +
                                    QByteArray::fromStdString(json::dump(Json(info.toStdString()))) +
                                    R"(,"chat_id":0,"bot":"raiseBot","content":"现在学生举手了，开始！"})";
        QCOMPARE(QByteArray::fromStdString(json::dump(world->chats()[0])), expected);
        // No question bubble for the opening.
        QCOMPARE(int(holder().chatList().size()), 1);
        QCOMPARE(json::text(holder().chatList()[0]["question"]), QString());
    }

    void eachOpeningAsksAgain()
    {
        world->open();
        QVERIFY(world->chatsCome(1));
        world->panel.reset();
        holder().cleanAiData();
        world->open();
        QVERIFY(world->chatsCome(2));
        QCOMPARE(bot(world->chats()[1]), QStringLiteral("raiseBot"));
        QCOMPARE(content(world->chats()[1]), QStringLiteral("现在学生举手了，开始！"));
    }

    // A video conversation goes on with the conversation id a message gave, a typed question
    // and a follow-up both going to the same bot.
    void videoConversation()
    {
        world->answerFully(42, Json::array({"为什么是直角？", 7}));
        AiTeacherNewWidgetState &panel = world->open();
        QVERIFY(world->answerEnded());
        QTRY_COMPARE(holder().chatId(), qint64(42));
        world->clock.advance(LessonNewProvider::followUpStep);
        LessonWorld::settleNotifications();

        holder().setInputText("斜边怎么找？");
        QVERIFY(panel.send());
        QCOMPARE(holder().inputText(), QString());
        QVERIFY(world->chatsCome(2));
        JCOMPARE(world->chats()[1]["chat_id"], 42);
        QCOMPARE(bot(world->chats()[1]), QStringLiteral("raiseBot"));
        QCOMPARE(content(world->chats()[1]), QStringLiteral("斜边怎么找？"));
        QCOMPARE(json::text(holder().chatList()[1]["question"]), QStringLiteral("斜边怎么找？"));

        panel.followUpTapped("为什么是直角？", 1);
        QVERIFY(world->chatsCome(3));
        QCOMPARE(content(world->chats()[2]), QStringLiteral("为什么是直角？"));
        QCOMPARE(holder().inputText(), QString());
        QCOMPARE(int(holder().followUps().size()), 0);

        // A new conversation starts from 0 and asks again.
        QVERIFY(world->answerEnded());
        panel.newConversation();
        QVERIFY(world->chatsCome(4));
        JCOMPARE(world->chats()[3]["chat_id"], 0);
        QCOMPARE(content(world->chats()[3]), QStringLiteral("现在学生举手了，开始！"));
    }

    // After "对答案" nothing is asked until the student does: typed questions go to
    // "matterBot", after the prompt to "subsectionBot", until a new conversation.
    void exerciseConversation()
    {
        world->toExercise();
        world->answerFully(42);
        AiTeacherNewWidgetState &panel = world->open();
        QTest::qWait(50);
        QCOMPARE(world->chats().size(), 0);
        QVERIFY(holder().initFellowup());

        holder().setInputText("为什么选 B？");
        QVERIFY(panel.submit());
        QVERIFY(world->chatsCome(1));
        const QByteArray expected =
            "{\"info\":\"{\\\"lesson_id\\\":\\\"35\\\",\\\"question_id\\\":\\\"7001\\\"}\","
            "\"chat_id\":0,\"bot\":\"matterBot\",\"content\":\"为什么选 B？\"}";
        QCOMPARE(QByteArray::fromStdString(json::dump(world->chats()[0])), expected);
        QVERIFY(world->answerEnded());

        panel.stepByStepTapped();
        QVERIFY(world->chatsCome(2));
        QCOMPARE(bot(world->chats()[1]), QStringLiteral("subsectionBot"));
        QCOMPARE(content(world->chats()[1]), QStringLiteral("带我一步步思考"));
        JCOMPARE(world->chats()[1]["chat_id"], 42);
        QVERIFY(holder().initClickBot());
        QVERIFY(world->answerEnded());

        holder().setInputText("第二步呢？");
        QVERIFY(panel.send());
        QVERIFY(world->chatsCome(3));
        QCOMPARE(bot(world->chats()[2]), QStringLiteral("subsectionBot"));
        QCOMPARE(content(world->chats()[2]), QStringLiteral("第二步呢？"));
        QVERIFY(world->answerEnded());

        // Nothing is sent; the prompt comes back and the bot is chosen afresh.
        panel.newConversation();
        QTest::qWait(50);
        QCOMPARE(world->chats().size(), 3);
        QVERIFY(!holder().initClickBot());
        QCOMPARE(holder().chatId(), qint64(0));
        holder().setInputText("再问一次");
        QVERIFY(panel.submit());
        QVERIFY(world->chatsCome(4));
        QCOMPARE(bot(world->chats()[3]), QStringLiteral("matterBot"));
        JCOMPARE(world->chats()[3]["chat_id"], 0);
    }

    // An exercise conversation on an item that is not an exercise builds nothing.
    void noExerciseNoRequest()
    {
        world->toExercise();
        holder().changePage(0);
        AiTeacherNewWidgetState &panel = world->open();
        panel.stepByStepTapped();
        holder().setInputText("问题");
        panel.submit();
        QTest::qWait(50);
        QCOMPARE(world->chats().size(), 0);
    }

    // The send picture and Enter refuse an empty question and one while an answer streams,
    // with a toast; nothing is sent and the field keeps its text.
    void refusedQuestions_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::newRow("send, empty") << false << false << QString() << QStringLiteral("请输入问题");
        QTest::newRow("enter, empty") << true << false << QString() << QStringLiteral("请输入问题");
        QTest::newRow("send, answering")
            << false << true << QStringLiteral("问") << QStringLiteral("请耐心等待上一个答案");
        QTest::newRow("enter, answering")
            << true << true << QStringLiteral("问") << QStringLiteral("请耐心等待上一个答案");
        QTest::newRow("enter, empty while answering")
            << true << true << QString() << QStringLiteral("请耐心等待上一个答案");
    }
    void refusedQuestions()
    {
        QFETCH(bool, enter);
        QFETCH(bool, answering);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        world->toExercise();
        AiTeacherNewWidgetState &panel = world->open();
        holder().setAnswering(answering);
        holder().setInputText(text);
        QVERIFY(!(enter ? panel.submit() : panel.send()));
        QCOMPARE(world->lastToast(), toast);
        QCOMPARE(holder().inputText(), text);
        QTest::qWait(50);
        QCOMPARE(world->chats().size(), 0);
    }

    // The answering state is set after the next frame, and only while that request's answer
    // is still coming: one refused at once leaves the panel taking questions.
    void flagsAfterTheFrame_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("streaming") << false;
        QTest::newRow("refused at once") << true;
    }
    void flagsAfterTheFrame()
    {
        QFETCH(bool, refused);
        if (refused)
            service.handle("sendChat", [](const Json &, FakeService::Exchange &x) { x.drop(); });
        AiTeacherNewWidgetState &panel = world->open();
        QVERIFY(world->chatsCome(1));
        if (refused)
            QVERIFY(world->answerEnded());
        QVERIFY(!holder().isAnswering());
        panel.frameDrawn();
        LessonWorld::settleNotifications();
        QCOMPARE(holder().isAnswering(), !refused);
        QCOMPARE(holder().aiStatus(), refused ? 0 : 1);
        QCOMPARE(holder().isFinish(), refused);
        if (refused) {
            holder().setInputText("再问一次");
            QVERIFY(panel.submit());
        }
    }

    // A question's entry is scrolled to after the frame and a further 100 ms.
    void scrollsAfterTheFrame()
    {
        world->toExercise();
        AiTeacherNewWidgetState &panel = world->open();
        QSignalSpy scrolls(&panel, &AiTeacherNewWidgetState::scrollToEntryRequested);
        holder().setInputText("问");
        QVERIFY(panel.submit());
        world->clock.advance(AiTeacherNewWidgetState::scrollDelay);
        QCOMPARE(scrolls.count(), 0);
        panel.frameDrawn();
        world->clock.advance(AiTeacherNewWidgetState::scrollDelay - 1ms);
        QCOMPARE(scrolls.count(), 0);
        world->clock.advance(1ms);
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(scrolls[0][0].toInt(), 0);
    }

    // Without interaction the no-action head shows at 61 s; a tap on the head shows the clicked
    // one for 2.4 s, then the idle head, and the count starts again from 60.
    void idleAndHead()
    {
        world->toExercise();
        AiTeacherNewWidgetState &panel = world->open();
        world->clock.advance(60s);
        QCOMPARE(panel.idleSeconds(), 0);
        QCOMPARE(holder().aiStatus(), 0);
        world->clock.advance(1s);
        QCOMPARE(holder().aiStatus(), 2);

        panel.headTapped();
        QCOMPARE(holder().aiStatus(), 3);
        world->clock.advance(2s);
        panel.headTapped(); // already clicked: nothing, not even a later reset
        world->clock.advance(399ms);
        QCOMPARE(holder().aiStatus(), 3);
        world->clock.advance(1ms);
        QCOMPARE(holder().aiStatus(), 0);
        QCOMPARE(panel.idleSeconds(), 60);
        world->clock.advance(60s);
        QCOMPARE(holder().aiStatus(), 0);
        world->clock.advance(1s);
        QCOMPARE(holder().aiStatus(), 2);
    }

    // Once the panel is gone its delayed head reset and answering flags do nothing.
    void closedPanelDelaysNothing()
    {
        world->toExercise();
        AiTeacherNewWidgetState &panel = world->open();
        panel.headTapped();
        world->panel.reset();
        world->clock.advance(61s);
        QCOMPARE(holder().aiStatus(), 3);
    }

    // An on-screen keyboard counts when it covers more than a tenth of the window.
    void keyboard()
    {
        world->toExercise();
        AiTeacherNewWidgetState &panel = world->open();
        QSignalSpy changes(&panel, &AiTeacherNewWidgetState::keyboardChanged);
        panel.keyboardInsetChanged(108, 1080);
        QVERIFY(!panel.isKeyboardVisible());
        panel.keyboardInsetChanged(400, 1080);
        QVERIFY(panel.isKeyboardVisible());
        QCOMPARE(panel.keyboardHeight(), 400.0);
        panel.keyboardInsetChanged(420, 1080);
        QCOMPARE(panel.keyboardHeight(), 400.0);
        QCOMPARE(changes.count(), 1);
    }
};

QTEST_MAIN(TestAiPanel)
#include "tst_ai_panel.moc"
