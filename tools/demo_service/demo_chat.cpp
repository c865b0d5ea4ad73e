// The AI teacher of the demo: "sendChat" answered as an event stream, slowly enough to watch,
// cut into chunks the way a real network cuts them (objects split, characters split inside
// their bytes, two objects in one chunk).

#include "tools/demo_service/demo_service.h"

#include <QStringList>

namespace {

constexpr int pieceDelayMs = 120; // between two pieces of the answer
constexpr int splitDelayMs = 40;  // between the two halves of one split message

QByteArray frame(const Json &message, int id)
{
    return "id: " + QByteArray::number(id) +
           "\nevent: message\ndata: " + QByteArray::fromStdString(json::dump(message)) + "\n\n";
}

// Where to cut a frame in two: inside a character of several bytes when there is one in its
// second half, otherwise in the middle.
qsizetype splitPoint(const QByteArray &bytes)
{
    for (qsizetype i = bytes.size() / 2; i < bytes.size(); ++i) {
        if ((uchar(bytes[i]) & 0xC0) == 0x80)
            return i;
    }
    return bytes.size() / 2;
}

// The answer in pieces of a few characters, as a model writes it.
QStringList pieces(const QString &text)
{
    QStringList list;
    int size = 2;
    for (qsizetype at = 0; at < text.size(); at += size, size = 2 + (size + 1) % 4)
        list << text.mid(at, size);
    return list;
}

struct Reply
{
    QString answer;
    QStringList followUps;
};

Reply replyFor(const QString &bot, const QString &content, const Json &info)
{
    if (bot == u"raiseBot" && content == u"现在学生举手了，开始！") {
        const QString link = json::text(info.value("link", Json()));
        const QString knowledge = json::text(info.value("knowledge", Json()));
        QString answer = QStringLiteral("同学你好，我是你的AI老师！");
        if (!link.isEmpty())
            answer += QStringLiteral("刚才你在看「%1」").arg(link);
        if (!knowledge.isEmpty())
            answer += QStringLiteral("，这一段讲的是%1").arg(knowledge);
        answer += QStringLiteral("。哪里没听明白，直接问我吧。");
        return {answer,
                {QStringLiteral("这一段的重点是什么？"), QStringLiteral("能举一个例子吗？"),
                 QStringLiteral("有没有好记的方法？")}};
    }
    if (bot == u"subsectionBot") {
        return {QStringLiteral("好的，我们一步一步来。第一步，读题：找出已知条件和要求的量。"
                               "第二步，想一想能用哪条定理，比如直角三角形里的勾股定理 \\(a^2+b^2=c^2\\)。"
                               "第三步，把已知量代进去计算，最后别忘了检查单位和结果是否合理。"),
                {QStringLiteral("第二步我还是不太懂"), QStringLiteral("能直接告诉我答案吗？")}};
    }
    return {
        QStringLiteral("你问的是：「%1」。我们先回到定义：直角三角形两条直角边的平方和等于斜边的平方，"
                       "写成 \\(a^2+b^2=c^2\\)。比如两条直角边是 3 和 4，斜边就是 \\(\\sqrt{3^2+4^2}=5\\)。"
                       "这样讲清楚了吗？")
            .arg(content),
        {QStringLiteral("再出一道类似的题"), QStringLiteral("为什么要平方？"),
         QStringLiteral("斜边怎么找？")}};
}

} // namespace

void DemoService::registerChat()
{
    // The AI teacher: the request comes in the query string; the answer goes out as an event
    // stream of JSON objects.
    _server.onFunc(QStringLiteral("sendChat"), [this](const Json &param, FakeService::Exchange &exchange) {
        const Json &p = param.is_object() ? param : Json::object();
        const QString bot = json::text(p.value("bot", Json()));
        const QString content = json::text(p.value("content", Json()));
        Json info = Json::object();
        json::parse(json::text(p.value("info", Json())).toUtf8(), info);
        if (!info.is_object())
            info = Json::object();
        const Json &chatIdIn = p.value("chat_id", Json());
        const qint64 chatId = chatIdIn.is_number_integer() && chatIdIn.get<qint64>() > 0
                                  ? chatIdIn.get<qint64>()
                                  : ++_lastChatId;

        const Reply reply = replyFor(bot, content, info);
        int id = 0;
        exchange.beginChunked(200, "text/event-stream", {{"Cache-Control", "no-cache"}});
        exchange.chunk(": connected\n\n");

        bool first = true;
        for (const QString &piece : pieces(reply.answer)) {
            Json message = Json::object();
            message["type"] = "answer";
            message["answer"] = json::str(piece);
            if (first)
                message["chat_id"] = chatId;
            first = false;
            const QByteArray bytes = frame(message, ++id);
            const qsizetype at = splitPoint(bytes);
            exchange.chunk(bytes.left(at), pieceDelayMs).chunk(bytes.mid(at), splitDelayMs);
        }

        Json finish = Json::object();
        finish["type"] = "finish";
        finish["answer"] = json::str(reply.answer);
        Json followUps = Json::object();
        followUps["type"] = "follow_up";
        followUps["follow_up"] = Json::array();
        for (const QString &f : reply.followUps)
            followUps["follow_up"].push_back(json::str(f));
        // Two messages in one chunk.
        const QByteArray finishFrame = frame(finish, ++id);
        exchange.chunk(finishFrame + frame(followUps, ++id), pieceDelayMs);

        Json end = Json::object();
        end["type"] = "end";
        end["answer"] = "";
        end["chat_id"] = chatId;
        end["token"] = json::str(token());
        exchange.chunk(frame(end, ++id), pieceDelayMs).endChunked(splitDelayMs);
    });
}
