/*
 * Runs the lesson holder's chat against a fake "sendChat" service and checks what the holder shows
 * after each step. A test first installs a handler, either a scripted answer or a stream it writes
 * itself, then asks, and reads the text, conversation list, suggestions and flags. Two kinds of
 * time are involved: stream data arrives through the real event loop, while the holder's delays
 * run on the world's clock, which moves only when a test advances it. So a test waits for a piece
 * to arrive before it advances the clock. The service object outlives the single tests, while the
 * world is rebuilt for each.
 */
#include "providers/lesson_follow_up_model.h"
#include "tests/support/lesson_fixture.h"

#include <QSignalSpy>
// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QTest>

namespace {

// The chat_id is 0 on every call, even after the holder has learned another id. `info` is JSON
// text inside a string, not a nested object. messageSequences builds the same value a second time
// to compare it with what the service received, so the result must depend on `content` alone.
Json request(const QString &content)
{
    Json r = Json::object();
    r["info"] = R"({"lesson_id":"35","question_id":"7001"})";
    r["chat_id"] = 0;
    r["bot"] = "matterBot";
    r["content"] = json::str(content);
    return r;
}

// Wraps one message as a server-sent event. The blank line ends the event; without it the receiver
// would go on waiting for more of the same one. Frames can be joined to put several events into
// one chunk.
QByteArray frame(const Json &message)
{
    return "data: " + QByteArray::fromStdString(json::dump(message)) + "\n\n";
}

// Both parameters are Json rather than strings so that a row can pass a null type.
Json piece(const Json &type, const Json &answer)
{
    return Json{{"type", type}, {"answer", answer}};
}

// A value that is not a string appears as its JSON text, so the number 5 and the string "5" look
// the same here. A test that cares about the difference must check it another way.
QStringList texts(const Json &list)
{
    QStringList out;
    for (const Json &v : list)
        out << (v.is_string() ? json::text(v) : json::qs(json::dump(v)));
    return out;
}

// One arg() call fills both places of %1. The address goes in as given, so an expected value with
// quotes must be passed already escaped.
QString tag(const QString &url)
{
    return QStringLiteral("<img src=\"%1\" alt=\"Image from %1\" />").arg(url);
}

} // namespace

// The AI teacher's conversation in the lesson holder: one streamed answer per request, its
// pieces, follow-up suggestions and conversation id, the end of an answer, and the members that
// point the conversation at an exercise question.
class TestLessonChat : public QObject
{
    Q_OBJECT

    SignInService service;
    // Holds a reference to `service`, so it is declared after it and destroyed before it.
    // References from holder() end when cleanup resets it.
    std::unique_ptr<LessonWorld> world;
    // Streams being written, in the order their requests came.
    QList<QPointer<FakeService::Exchange>> streams;

    LessonNewProvider &holder() { return world->holder(); }

    // Every later chat request is answered with these messages, then the stream ends.
    void answerWith(const QList<Json> &messages)
    {
        // The list is captured by value because the handler runs only when a request arrives, by
        // which time the caller's list may be gone.
        service.handle("sendChat", [messages](const Json &, FakeService::Exchange &x) {
            x.beginChunked();
            for (const Json &m : messages)
                x.chunk(frame(m));
            x.endChunked();
        });
    }
    // Every later chat request gets a stream that the test writes.
    void holdStreams()
    {
        // The response stays open until the test ends or drops it. The list holds QPointers, so an
        // entry turns null once its exchange is destroyed, which is how a test sees that a
        // connection has gone.
        service.handle("sendChat", [this](const Json &, FakeService::Exchange &x) {
            x.beginChunked();
            streams << &x;
        });
    }
    // Asks, as the panel does: the answer then counts as streaming.
    void ask(const QString &content, bool addQuestion = true)
    {
        // The flags are set here because `answered` waits for isAnswering to become false: without
        // setAnswering(true) it could succeed before anything arrived. The status 1 also matters
        // later, since a stream that merely ends without its "end" message leaves it at 1.
        holder().sseGetAnswer(request(content), addQuestion);
        holder().changeAiStatus(1);
        holder().setAnswering(true);
        holder().setFinish(false);
    }
    bool answered() const
    {
        // Runs the event loop for up to five real seconds and gives false on timeout, so callers
        // wrap it in QVERIFY. It goes through `world` because holder() is not const.
        return QTest::qWaitFor([this] { return !world->holder().isAnswering(); }, 5000);
    }
    // Reads the newest entry, so the list must not be empty.
    QString entryAnswer() { return json::text(holder().chatList().back()["answer"]); }

private Q_SLOTS:
    // Runs before every data row too, so streams[0] is the first request of the current row.
    void init()
    {
        world = std::make_unique<LessonWorld>(service);
        streams.clear();
    }
    void cleanup() { world.reset(); }

    void messageSequences_data()
    {
        QTest::addColumn<bool>("addQuestion");
        QTest::addColumn<QList<Json>>("messages");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("chatId");

        // An empty answer on the closing message adds nothing to the expected text.
        const Json end = piece("end", "");
        QTest::newRow("pieces are appended")
            << true << QList<Json>{piece("answer", "A"), piece("answer", "B"), piece("answer", "C"), end}
            << "ABC" << qint64(0);
        QTest::newRow("finish replaces them for a typed question")
            << true
            << QList<Json>{piece("answer", "A"), piece("answer", "B"), piece("finish", "完整的回答"), end}
            << "完整的回答" << qint64(0);
        // Same kind of messages as the row above, but with addQuestion false the collected "A"
        // stands.
        QTest::newRow("finish is ignored for the hands-up request")
            << false << QList<Json>{piece("answer", "A"), piece("finish", "完整的回答"), end} << "A"
            << qint64(0);
        // The opening and closing marks come in different pieces, so converting each piece alone
        // would never see the pair.
        QTest::newRow("formulas become tex tags")
            << true << QList<Json>{piece("answer", "x\\(a+b"), piece("answer", "\\)y"), end}
            << "x<tex>a+b</tex>y" << qint64(0);
        QTest::newRow("a piece equal to the whole text so far is dropped")
            << true << QList<Json>{piece("answer", "谢"), piece("answer", "谢"), end} << "谢" << qint64(0);
        // The "note" without an address is dropped, while the null type with one is kept. The
        // address has no picture extension, so it stays plain text, trailing space included.
        QTest::newRow("another type counts only with an address")
            << true << QList<Json>{piece("note", "plain"), piece(nullptr, "see http://a.cn/x "), end}
            << "see http://a.cn/x " << qint64(0);
        QTest::newRow("pictures in a piece become tags")
            << true << QList<Json>{piece("answer", "如图 http://a.cn/f.png 所示"), end}
            << "如图 " + tag("http://a.cn/f.png") + " 所示" << qint64(0);
        QTest::newRow("the conversation id")
            << true << QList<Json>{Json{{"type", "answer"}, {"answer", "a"}, {"chat_id", 42}}, end} << "a"
            << qint64(42);
        // The whole message is discarded, not just its text: its chat_id 7 is ignored as well and
        // the id stays 0. The next piece is still used.
        QTest::newRow("a message whose answer is not text is not used")
            << true
            << QList<Json>{Json{{"type", "answer"}, {"answer", 5}, {"chat_id", 7}}, piece("answer", "ok"),
                           end}
            << "ok" << qint64(0);
        // Unlike the row above, only the id is ignored here; the text "a" counts.
        QTest::newRow("a conversation id that is not an integer is not used")
            << true << QList<Json>{Json{{"type", "answer"}, {"answer", "a"}, {"chat_id", "x"}}, end} << "a"
            << qint64(0);
    }
    void messageSequences()
    {
        QFETCH(bool, addQuestion);
        QFETCH(QList<Json>, messages);
        QFETCH(QString, answer);
        QFETCH(qint64, chatId);
        answerWith(messages);
        ask("勾股定理是什么？", addQuestion);
        QVERIFY(answered());
        QCOMPARE(holder().answer(), answer);
        QCOMPARE(holder().streamText(), answer);
        QCOMPARE(int(holder().chatList().size()), 1);
        // With addQuestion false the entry is still made, but its question is empty. The request
        // itself carries the content either way, as the last comparison shows.
        QCOMPARE(json::text(holder().chatList()[0]["question"]),
                 addQuestion ? QStringLiteral("勾股定理是什么？") : QString());
        QCOMPARE(entryAnswer(), answer);
        QCOMPARE(holder().chatId(), chatId);
        JCOMPARE(service.server().requestsFor("sendChat").value(0).param(), request("勾股定理是什么？"));
    }

    void pictureTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The brackets around the address disappear with it, and the extension matches in any
        // case.
        QTest::newRow("in brackets, upper-case extension") << "看 (http://a.cn/b.PNG) 这里"
                                                           << "看 " + tag("http://a.cn/b.PNG") + " 这里";
        QTest::newRow("in full-width brackets at the end")
            << "（https://a.cn/b.jpg）" << tag("https://a.cn/b.jpg");
        // The full stop counts as part of the address, which then no longer ends in a picture
        // extension, so the text comes back unchanged.
        QTest::newRow("followed by a Chinese full stop") << "http://a.cn/b.png。"
                                                         << "http://a.cn/b.png。";
        // An ideographic space does end the address, and it is kept after the tag.
        QTest::newRow("followed by an ideographic space")
            << QString("http://a.cn/b.webp\u3000后面") << tag("http://a.cn/b.webp") + QString("\u3000后面");
        QTest::newRow("the scheme written htt") << "htt://a.cn/b.gif end" << tag("htt://a.cn/b.gif") + " end";
        QTest::newRow("not a picture") << "http://a.cn/page.html "
                                       << "http://a.cn/page.html ";
        QTest::newRow("two pictures") << "http://a.cn/1.bmp http://a.cn/2.jpeg"
                                      << tag("http://a.cn/1.bmp") + " " + tag("http://a.cn/2.jpeg");
        // Both src and alt are delimited by double quotes, so each quote in the address has to
        // become &quot; or it would close the attribute early.
        QTest::newRow("quotes cannot leave the attribute")
            << "http://a.cn/\"onerror=\"x.png " << tag("http://a.cn/&quot;onerror=&quot;x.png") + " ";
    }
    void pictureTags()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LessonNewProvider::withPictureTags(text), expected);
    }

    void followUpsAppearOneByOne()
    {
        holdStreams();
        ask("下一步？");
        QTRY_COMPARE(streams.size(), 1);
        // The repeated "A" and the number 5 are there to show that suggestions are neither merged
        // nor filtered.
        streams[0]->chunk(
            frame(Json{{"type", "answer"}, {"answer", "好"}, {"follow_up", {"A", "B", "A", 5}}}));
        // The delay starts when the holder handles the message, so the clock may move only after
        // the text has shown up.
        QTRY_COMPARE(holder().answer(), QStringLiteral("好"));
        world->clock.advance(499ms);
        QCOMPARE(texts(holder().followUps()), QStringList());
        world->clock.advance(1ms);
        QCOMPARE(texts(holder().followUps()), QStringList{"A"});
        world->clock.advance(100ms);
        // The stream ends 600 ms after the suggestions came: all of them at once.
        streams[0]->endChunked();
        QVERIFY(answered());
        QCOMPARE(texts(holder().followUps()), (QStringList{"A", "B", "A", "5"}));
        // Passes the times at which the remaining suggestions would have appeared, to show that
        // none is added a second time.
        world->clock.advance(1s);
        QCOMPARE(texts(holder().followUps()), (QStringList{"A", "B", "A", "5"}));

        world->settleNotifications();
        // The fourth row is the number 5. `texts` cannot tell it from a string, so the role is
        // checked directly.
        QCOMPARE(holder().followUpModel()->rowCount(), 4);
        QVERIFY(!holder()
                     .followUpModel()
                     ->data(holder().followUpModel()->index(3), LessonFollowUpModel::IsTextRole)
                     .toBool());
    }

    void theEndMessageClosesTheAnswer()
    {
        holdStreams();
        ask("为什么？");
        QTRY_COMPARE(streams.size(), 1);
        // Both events share one chunk and the stream stays open, so it is the "end" message, not
        // the closing connection, that ends the answer.
        streams[0]->chunk(frame(piece("answer", "因为")) + frame(piece("end", "")));
        QVERIFY(answered());
        QCOMPARE(holder().aiStatus(), 0);
        QVERIFY(!holder().isFinish());
        // Answering and status change at once, but isFinish follows only after 500 ms: still false
        // at 499, true one millisecond later.
        world->clock.advance(499ms);
        QVERIFY(!holder().isFinish());
        world->clock.advance(1ms);
        QVERIFY(holder().isFinish());
        streams[0]->endChunked();
    }

    // A stream that ends, or breaks, without its "end" message.
    void anAnswerWithoutItsEnd_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::newRow("ended") << false;
        QTest::newRow("broken off") << true;
    }
    void anAnswerWithoutItsEnd()
    {
        QFETCH(bool, broken);
        holdStreams();
        ask("为什么？");
        QTRY_COMPARE(streams.size(), 1);
        streams[0]->chunk(frame(Json{{"type", "answer"}, {"answer", "部分"}, {"follow_up", {"再讲一遍"}}}));
        QTRY_COMPARE(holder().answer(), QStringLiteral("部分"));
        if (broken)
            streams[0]->drop();
        else
            streams[0]->endChunked();
        QVERIFY(answered());
        // The clock is never advanced in this test, so both the finish flag and the suggestion
        // must come at once, without their usual 500 ms.
        QVERIFY(holder().isFinish());
        QCOMPARE(entryAnswer(), QStringLiteral("部分"));
        QCOMPARE(texts(holder().followUps()), QStringList{"再讲一遍"});
        // A clean end leaves the 1 that `ask` set, while a broken connection sets 0.
        QCOMPARE(holder().aiStatus(), broken ? 0 : 1);
    }

    // Emptying the conversation or asking again stops the answer that streams.
    void anEarlierAnswerChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a new question") << "ask";
        QTest::newRow("a new conversation") << "reset";
        QTest::newRow("another question id") << "changeAI";
    }
    void anEarlierAnswerChangesNothing()
    {
        QFETCH(QString, how);
        holdStreams();
        ask("第一个问题");
        QTRY_COMPARE(streams.size(), 1);
        streams[0]->chunk(frame(Json{{"type", "answer"}, {"answer", "旧的"}, {"follow_up", {"旧建议"}}}));
        QTRY_COMPARE(holder().answer(), QStringLiteral("旧的"));

        if (how == "ask") {
            ask("第二个问题");
        } else if (how == "reset") {
            holder().resetAiData();
            QVERIFY(!holder().isAnswering());
            QVERIFY(holder().isFinish());
            QCOMPARE(holder().aiStatus(), 0);
        } else {
            // The id has to differ from the current one, because changeAI with the same id keeps
            // the conversation.
            holder().changeAI(true, 12345);
        }
        // The exchange may already be destroyed here. If it is not, this late text must not reach
        // the holder.
        if (streams[0])
            streams[0]->chunk(frame(piece("answer", "还在写")) + frame(piece("end", "")));
        // Well past the 500 ms after which the old suggestion would have appeared, had its timer
        // survived.
        world->clock.advance(2s);
        // The stopped answer's connection is gone: none of its pieces can come any more.
        QTRY_VERIFY(!streams[0]);
        QVERIFY(!holder().answer().contains(QStringLiteral("旧的")));
        QVERIFY(!holder().answer().contains(QStringLiteral("还在写")));
        QCOMPARE(texts(holder().followUps()), QStringList());
        if (how == "ask") {
            QTRY_COMPARE(streams.size(), 2);
            // Asking again keeps the stopped answer's partial text in entry 0 and opens entry 1
            // for the new one, whereas the other two ways empty the list.
            QCOMPARE(int(holder().chatList().size()), 2);
            streams[1]->chunk(frame(piece("answer", "新的")) + frame(piece("end", "")));
            QVERIFY(answered());
            QCOMPARE(holder().answer(), QStringLiteral("新的"));
            QCOMPARE(entryAnswer(), QStringLiteral("新的"));
            QCOMPARE(json::text(holder().chatList()[0]["answer"]), QStringLiteral("旧的"));
        } else {
            QCOMPARE(int(holder().chatList().size()), 0);
        }
    }

    void theConversationFollowsTheQuestionId()
    {
        answerWith({Json{{"type", "answer"}, {"answer", "a"}, {"chat_id", 42}}, piece("end", "")});
        holder().changeAI(true, 9001);
        ask("问");
        QVERIFY(answered());
        // Repeating id 9001 keeps the entry and chat id 42; 9002 below clears the list, the id and
        // the text.
        holder().changeAI(true, 9001);
        QCOMPARE(int(holder().chatList().size()), 1);
        QCOMPARE(holder().chatId(), qint64(42));
        holder().changeAI(true, 9002);
        QCOMPARE(int(holder().chatList().size()), 0);
        QCOMPARE(holder().chatId(), qint64(0));
        QCOMPARE(holder().answer(), QString());
    }

    void conversationKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("fellowup");
        QTest::addColumn<bool>("raiseBot");
        QTest::addColumn<bool>("clickBotAfterAsking");
        QTest::newRow("an exercise") << 1 << true << false << true;
        QTest::newRow("a video") << 0 << false << true << false;
    }
    void conversationKinds()
    {
        QFETCH(int, type);
        QFETCH(bool, fellowup);
        QFETCH(bool, raiseBot);
        QFETCH(bool, clickBotAfterAsking);
        // Set to true beforehand so that the false checked after changeAiType shows that the call
        // cleared it.
        holder().changeInitClickBot(true);
        holder().changeAiType(type);
        QCOMPARE(holder().initFellowup(), fellowup);
        QCOMPARE(holder().initRaiseBot(), raiseBot);
        QVERIFY(!holder().initClickBot());
        answerWith({piece("end", "")});
        ask("问");
        // Read before the answer is awaited: asking itself sets the flag, and only for type 1.
        QCOMPARE(holder().initClickBot(), clickBotAfterAsking);
        QVERIFY(answered());
        holder().resetBotKind(2);
        holder().resetAiData();
        QCOMPARE(holder().kind(), 0);
        QVERIFY(!holder().initClickBot());
    }

    void theExerciseQuestionOfTheConversation()
    {
        QVERIFY(world->load());
        holder().changePage(1);
        // Created after changePage, so it counts only the scroll requests of the calls below.
        QSignalSpy toTop(&holder(), &LessonNewProvider::scrollToTopRequested);
        holder().selectVideoAIEnable(1, 0, 0);
        QVERIFY(holder().aiEnable());
        QCOMPARE(holder().questionId(), qint64(7001));
        QCOMPARE(holder().questionIndex(), 0);
        QCOMPARE(json::text(holder().currentQuestion()["question_id"]), QStringLiteral("7001"));
        // Its second video does not let the AI teacher answer.
        holder().selectVideoAIEnable(1, 0, 1);
        QVERIFY(!holder().aiEnable());
        // This form takes no video index, and it enables the AI teacher again for the same
        // question.
        holder().selectVideoAIEnable2(1, 0);
        QVERIFY(holder().aiEnable());

        answerWith({piece("answer", "a"), piece("end", "")});
        ask("问");
        QVERIFY(answered());
        holder().resetBotKind(2);
        // The same question keeps the conversation.
        holder().changeExciseAi(1, 0);
        QCOMPARE(int(holder().chatList().size()), 1);
        QCOMPARE(toTop.count(), 0);
        // Moving from question 7001 to 7002 empties the conversation, resets its flags and asks
        // for exactly one scroll to the top.
        holder().changeExciseAi(1, 1);
        QCOMPARE(int(holder().chatList().size()), 0);
        QCOMPARE(holder().questionId(), qint64(7002));
        QCOMPARE(holder().questionIndex(), 1);
        QVERIFY(holder().initFellowup());
        QVERIFY(!holder().initClickBot());
        QCOMPARE(holder().kind(), 0);
        QCOMPARE(toTop.count(), 1);
    }

    void oneSolutionOpenAtATime()
    {
        QVERIFY(world->load());
        holder().toggleSolution(1, 0);
        holder().toggleSolution(1, 1);
        // Refers into the holder's own data, so the checks after the last toggle read the changed
        // values. This needs the holder to change the entries in place.
        const Json &questions = holder().knowledgeItem(1)["data"];
        QCOMPARE(questions[0]["selectedSolution"], Json(false));
        QCOMPARE(questions[1]["selectedSolution"], Json(true));
        // Opening a solution also makes its question the current one.
        QCOMPARE(holder().questionId(), qint64(7002));
        // Closing it opens no other.
        holder().toggleSolution(1, 1);
        QCOMPARE(questions[1]["selectedSolution"], Json(false));
        QCOMPARE(questions[0]["selectedSolution"], Json(false));
    }

    void aTypedQuestionScrollsToTheEndLater()
    {
        QSignalSpy toEnd(&holder(), &LessonNewProvider::scrollToEndRequested);
        // No request is sent here; the delayed scroll comes from adding the question alone.
        holder().addQuestions("问");
        world->clock.advance(499ms);
        QCOMPARE(toEnd.count(), 0);
        world->clock.advance(1ms);
        QCOMPARE(toEnd.count(), 1);
    }
};

// No window is needed, but the application object supplies the event loop that the waits run on.
QTEST_GUILESS_MAIN(TestLessonChat)
#include "tst_lesson_chat.moc"
