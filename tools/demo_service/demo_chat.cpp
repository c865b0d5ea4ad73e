// The AI teacher of the demo: "sendChat" answered as an event stream, slowly enough to watch,
// cut into chunks the way a real network cuts them (objects split, characters split inside
// their bytes, two objects in one chunk). Answers about an exercise speak of the question asked;
// two of them show a figure, named as the service names pictures in answers.

#include "tools/demo_service/demo_chat.h"
#include "tools/demo_service/demo_service.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

int dropAfterPieces = 0;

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

// A picture address in an answer, with its brackets and the blank after it: one piece, as the
// service sends it.
const QRegularExpression &pictureReference()
{
    static const QRegularExpression pattern(QStringLiteral(R"([(（]https?://\S+?\.(?:png|PNG)[)）] )"));
    return pattern;
}

// The answer in pieces of a few characters, as a model writes it.
QStringList pieces(const QString &text)
{
    QStringList list;
    int size = 2;
    qsizetype at = 0;
    for (auto it = pictureReference().globalMatch(text);; size = 2 + (size + 1) % 4) {
        if (at >= text.size())
            break;
        QRegularExpressionMatch next = it.hasNext() ? it.peekNext() : QRegularExpressionMatch();
        if (next.hasMatch() && next.capturedStart() == at) {
            list << next.captured();
            at = next.capturedEnd();
            it.next();
            continue;
        }
        const qsizetype end = next.hasMatch() ? std::min(at + size, next.capturedStart()) : at + size;
        list << text.mid(at, end - at);
        at = end;
    }
    return list;
}

struct Reply
{
    QString answer;
    QStringList followUps;
};

// Question HTML as an answer writes it: formulas between "\(" and "\)", no other tags.
QString plain(const QString &html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.replace(QLatin1String("<tex>"), QLatin1String("\\("))
        .replace(QLatin1String("</tex>"), QLatin1String("\\)"));
    text.remove(tags);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text.trimmed();
}

// The question of a demo lesson that "info" names, or null.
Json questionOf(const Json &info, const QString &mediaBase)
{
    const std::optional<qint64> lessonId = json::integer(info.value("lesson_id", Json()));
    const std::optional<qint64> questionId = json::integer(info.value("question_id", Json()));
    if (!lessonId || !questionId)
        return Json();
    const Json lesson = DemoService::lesson(*lessonId, mediaBase);
    for (const Json &chapter : json::member(lesson, "list")) {
        for (const Json &item : json::member(chapter, "knowledges")) {
            const Json &questions = json::member(item, "data");
            if (!questions.is_array())
                continue;
            for (const Json &q : questions) {
                if (json::integer(json::member(q, "question_id")) == questionId)
                    return q;
            }
        }
    }
    return Json();
}

Reply matterReply(const QString &content, const Json &question, const QString &figures)
{
    const Json &body = json::member(question, "content");
    const QString caption = plain(json::text(json::member(json::member(body, "content"), "caption")));
    if (caption.isEmpty()) {
        return {QStringLiteral("你问的是：「%1」。这道题我这里没有找到，先说说你是怎么想的吧。").arg(content),
                {QStringLiteral("再讲一遍题目"), QStringLiteral("有什么提示吗？")}};
    }
    const QString solution = plain(json::text(json::member(body, "solution")));
    const QString explains = plain(json::text(json::member(body, "explains")));
    QString answer = QStringLiteral("你问的是：「%1」。我们来看这道题：%2 ").arg(content, caption);
    answer += QStringLiteral("先画个草图把已知量标出来，像这样 (%1/triangle.PNG) 再动笔。").arg(figures);
    if (!explains.isEmpty())
        answer += QStringLiteral("思路是这样的：%1").arg(explains);
    if (!solution.isEmpty())
        answer += QStringLiteral("所以答案是 %1。").arg(solution);
    return {answer,
            {QStringLiteral("为什么要这样做？"), QStringLiteral("再出一道类似的题"),
             QStringLiteral("这道题容易错在哪里？")}};
}

Reply replyFor(const QString &bot, const QString &content, const Json &info, const QString &mediaBase)
{
    const QString figures =
        mediaBase.left(mediaBase.size() - int(qstrlen("/media"))) + QStringLiteral("/chat/figures");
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
                               "第二步，想一想能用哪条定理，比如直角三角形里的勾股定理 \\(a^2+b^2=c^2\\)，"
                               "看看这张图（%1/graph.png） 把量对应上。"
                               "第三步，把已知量代进去计算，最后别忘了检查单位和结果是否合理。")
                    .arg(figures),
                {QStringLiteral("第二步我还是不太懂"), QStringLiteral("能直接告诉我答案吗？")}};
    }
    if (bot == u"matterBot")
        return matterReply(content, questionOf(info, mediaBase), figures);
    return {
        QStringLiteral("你问的是：「%1」。我们先回到定义：直角三角形两条直角边的平方和等于斜边的平方，"
                       "写成 \\(a^2+b^2=c^2\\)。比如两条直角边是 3 和 4，斜边就是 \\(\\sqrt{3^2+4^2}=5\\)。"
                       "这样讲清楚了吗？")
            .arg(content),
        {QStringLiteral("再出一道类似的题"), QStringLiteral("为什么要平方？"),
         QStringLiteral("斜边怎么找？")}};
}

} // namespace

void demo::dropChatAfter(int pieces)
{
    dropAfterPieces = pieces;
}

void DemoService::registerChat()
{
    // The figures of the answers: the questions' figures, their names in either case.
    _server.onPath(QStringLiteral("/chat/figures/"),
                   [](const FakeService::Request &request, FakeService::Exchange &exchange) {
                       static const QRegularExpression plainName(QStringLiteral("^([A-Za-z0-9_-]+)\\.png$"),
                                                                 QRegularExpression::CaseInsensitiveOption);
                       const QRegularExpressionMatch name =
                           plainName.match(request.path().mid(int(qstrlen("/chat/figures/"))));
                       QFile file(QStringLiteral(KALVO_SOURCE_DIR "/media/figures/") +
                                  name.captured(1).toLower() + QStringLiteral(".png"));
                       if (request.method != "GET" || !name.hasMatch() || !file.open(QIODevice::ReadOnly)) {
                           exchange.reply(404, "not found\n", "text/plain");
                           return;
                       }
                       exchange.reply(200, file.readAll(), "image/png");
                   });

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
        // Conversation ids far above 32 bits, as the service's are.
        constexpr qint64 chatIdBase = (qint64(1) << 40) * 2047;
        const qint64 chatId = chatIdIn.is_number_integer() && chatIdIn.get<qint64>() > 0
                                  ? chatIdIn.get<qint64>()
                                  : chatIdBase + ++_lastChatId;

        const Reply reply =
            replyFor(bot, content, info, _server.baseUrl().toString() + QStringLiteral("/media"));
        int id = 0;
        exchange.beginChunked(200, "text/event-stream", {{"Cache-Control", "no-cache"}});
        exchange.chunk(": connected\n\n");

        bool first = true;
        int sent = 0;
        for (const QString &piece : pieces(reply.answer)) {
            if (dropAfterPieces > 0 && sent++ == dropAfterPieces) {
                exchange.drop(pieceDelayMs);
                return;
            }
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
