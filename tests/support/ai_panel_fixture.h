#pragma once

// What the AI panel's tests share: the lesson world with its fake service, the chat streams it
// is asked for, and a panel state on the lesson holder.

#include "pages/video/ai_teacher_new_widget_state.h"
#include "tests/support/lesson_fixture.h"

#include <QPointer>

inline QByteArray chatFrame(const Json &message)
{
    return "data: " + QByteArray::fromStdString(json::dump(message)) + "\n\n";
}

struct AiPanelWorld : LessonWorld
{
    explicit AiPanelWorld(SignInService &service) : LessonWorld(service) { holdStreams(); }

    // Every later chat request gets a stream that the test writes.
    void holdStreams()
    {
        service.handle("sendChat", [this](const Json &, FakeService::Exchange &x) {
            x.beginChunked();
            streams << &x;
        });
    }
    // Every later chat request is answered with these messages, then its stream ends.
    void answerWith(const QList<Json> &messages)
    {
        service.handle("sendChat", [messages](const Json &, FakeService::Exchange &x) {
            x.beginChunked();
            for (const Json &m : messages)
                x.chunk(chatFrame(m));
            x.endChunked();
        });
    }
    // A whole answer with its follow-ups and conversation id.
    void answerFully(qint64 chatId, const Json &followUps = Json::array())
    {
        answerWith({Json{{"type", "answer"}, {"answer", "好的。"}, {"chat_id", chatId}},
                    Json{{"type", "follow_up"}, {"follow_up", followUps}},
                    Json{{"type", "end"}, {"answer", ""}, {"chat_id", chatId}}});
    }

    // The chat requests' parameters, in the order they came.
    QList<Json> chats() const { return service.params(QStringLiteral("sendChat")); }
    // Waits until `n` chat requests have come.
    bool chatsCome(int n) const
    {
        return QTest::qWaitFor([this, n] { return int(chats().size()) >= n; }, 5000);
    }
    // Waits until the latest answer has ended.
    bool answerEnded()
    {
        const quint64 generation = holder().answerGeneration();
        return QTest::qWaitFor([this, generation] { return !holder().isAnswerRunning(generation); }, 5000);
    }

    // The panel as the tab opens it.
    AiTeacherNewWidgetState &open()
    {
        panel = std::make_unique<AiTeacherNewWidgetState>();
        panel->setHolder(&holder());
        panel->start();
        settleNotifications();
        return *panel;
    }
    // The lesson's exercise item with its first question, as "对答案" opens the AI tab.
    void toExercise()
    {
        holder().changePage(1);
        holder().changeExciseAi(1, 0);
        holder().changeAiType(1);
        settleNotifications();
    }

    std::unique_ptr<AiTeacherNewWidgetState> panel;
    QList<QPointer<FakeService::Exchange>> streams;
};
