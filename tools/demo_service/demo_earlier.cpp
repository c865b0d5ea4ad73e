// The AI teacher of the earlier lesson pages: "chat" answers a whole question at once, slowly
// enough to watch the waiting row, with the conversation so far handed back and grown by it.

#include "tools/demo_service/demo_service.h"

namespace {

constexpr int chatDelayMs = 1500;
constexpr qint64 absentTeacherId = 9007199254707099; // the question whose teacher is away

QString answerFor(qint64 questionId, const QString &content)
{
    return QStringLiteral("<p>你问的是：%1</p>"
                          "<p>这道题（编号 %2）用到勾股定理：直角三角形中 <tex>a^2+b^2=c^2</tex>。"
                          "先找出两条直角边，再代入计算，例如 <tex>\\sqrt{3^2+4^2}=5</tex>。</p>"
                          "<p>最后检查结果是否合理。</p>")
        .arg(content.toHtmlEscaped())
        .arg(questionId);
}

} // namespace

void DemoService::registerEarlier()
{
    _server.onFunc(QStringLiteral("chat"), [](const Json &param, FakeService::Exchange &exchange) {
        const QString func = QStringLiteral("chat");
        const Json &id = json::member(param, "id");
        const Json &content = json::member(param, "content");
        const Json &historyText = json::member(param, "history");
        Json history = Json::array();
        bool readable = id.is_number_integer() && content.is_string() && historyText.is_string();
        if (readable && !json::text(historyText).isEmpty())
            readable = json::parse(json::text(historyText).toUtf8(), history) && history.is_array();
        if (!readable) {
            exchange.replyJson(FakeService::functionError(func, 1000, "参数错误", token()));
            return;
        }
        if (id.get<qint64>() == absentTeacherId) {
            exchange.replyJson(FakeService::functionError(func, 5002, "AI老师暂时不在", token()), 200,
                               chatDelayMs);
            return;
        }
        history.push_back({{"role", "user"}, {"content", content}});
        history.push_back({{"role", "assistant"},
                           {"content", json::str(answerFor(id.get<qint64>(), json::text(content)))}});
        Json data = Json::object();
        data["history"] = std::move(history);
        exchange.replyJson(FakeService::functionReply(func, data, token()), 200, chatDelayMs);
    });
}
