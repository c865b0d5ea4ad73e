// The review book: every course-list textbook's lessons with the student's wrong questions,
// drawn from the subject's question bank, with proficiency levels and error reasons the
// service holds for the run (changed by "reviewbookLevel" and "reviewbookReason").
#include "tools/demo_service/demo_service.h"

#include "tools/demo_service/demo_content.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr int reviewReplyDelayMs = 200;
constexpr int fullLesson = 3;    // the lesson of 50 wrong questions
constexpr int refusedLesson = 4; // its print requests are refused

// How many wrong questions the lesson at place k of a textbook has.
int questionCount(int k)
{
    static const int counts[] = {0, 3, 6, 50, 4, 4, 2, 0};
    return k >= 0 && k < int(std::size(counts)) ? counts[k] : 0;
}

// The id of the wrong question at place j of a lesson: by turns a 10-digit id, one above 2^40
// and one just below 2^53, so the pages meet ids of every size.
qint64 questionIdOf(qint64 lessonId, int j)
{
    const qint64 local = (lessonId % 1000000) * 100 + j + 1;
    switch (j % 3) {
    case 0:
        return 2000000000LL + local;
    case 1:
        return (qint64(1) << 40) + 7 + local;
    default:
        return (qint64(1) << 53) - 1 - local;
    }
}

struct Held
{
    Json level;
    Json reasons = Json::array();
};

// What the student changed, per question id; the rest follows from the question's place.
class ReviewStore
{
public:
    explicit ReviewStore(FakeService &server) : _server(server) {}

    QString picturesUrl() const { return QStringLiteral("http://127.0.0.1:%1/pictures").arg(_server.port()); }

    // Null for an unknown textbook.
    Json book(qint64 textbookId)
    {
        const Json lessons = demo::textbookLessons(textbookId);
        if (!lessons.is_array())
            return Json();
        const QString subject = demo::textbookSubject(textbookId);
        Json out = Json::array();
        for (size_t k = 0; k < lessons.size(); ++k) {
            const Json &source = lessons[k];
            Json lesson = Json::object();
            lesson["id"] = source["id"];
            // One lesson comes without its name.
            if (k != 1)
                lesson["name"] = source["name"];
            Json questions = Json::array();
            for (int j = 0; j < questionCount(int(k)); ++j)
                questions.push_back(question(subject, source, int(k), j));
            lesson["questions"] = std::move(questions);
            out.push_back(std::move(lesson));
        }
        return Json{{"lessons", std::move(out)}};
    }

    // The question's held state, made on first use; null for an unknown one.
    Held *held(qint64 lessonId, qint64 questionId)
    {
        const int k = int(lessonId % 100) - 1;
        int j = 0;
        while (j < questionCount(k) && questionIdOf(lessonId, j) != questionId)
            ++j;
        if (!demo::textbookLessons(demo::textbookOfLesson(lessonId)).is_array() || j >= questionCount(k))
            return nullptr;
        auto it = _held.find(questionId);
        if (it == _held.end())
            it = _held.emplace(questionId, initial(k, j)).first;
        return &it->second;
    }

    static bool printable(qint64 lessonId) { return questionCount(int(lessonId % 100) - 1) > 0; }

private:
    static Held initial(int k, int j)
    {
        Held h;
        // Levels 0 to 3, and one the page must show as three stars.
        h.level = k == 2 && j == 4 ? 5 : j % 4;
        switch (j % 5) {
        case 1:
            h.reasons = {"粗心大意"};
            break;
        case 2:
            // "其他" is a label of some subjects only; "看错题目" of none.
            h.reasons = {"计算错误", "其他", "看错题目"};
            break;
        case 3:
            h.reasons = {"看错题目"};
            break;
        default:
            break;
        }
        return h;
    }

    Json question(const QString &subject, const Json &lesson, int k, int j)
    {
        const qint64 lessonId = lesson["id"].get<qint64>();
        const qint64 questionId = questionIdOf(lessonId, j);
        const Json &bank = demo::questionBank(subject);
        const Json b = bank.empty() ? Json::object() : bank[size_t(k * 3 + j) % bank.size()];
        const Held &h = *held(lessonId, questionId);
        auto html = [this](const Json &v) {
            return json::str(demo::withPictures(json::text(v), picturesUrl()));
        };

        Json content = Json::object();
        content["caption"] = html(b.value("caption", Json()));
        Json children = Json::array();
        if (k == 2 && j == 1) {
            children.push_back({{"content", {{"caption", "写出解题所用的公式；"}}}});
            children.push_back({{"content", {{"caption", "说明每一步的依据。"}}}});
        }
        content["children"] = std::move(children);
        Json options = Json::array();
        for (const Json &o : b.value("options", Json::array()))
            options.push_back(html(o));
        content["options"] = std::move(options);

        const Json &knowledges = lesson["knowledges"];
        Json q = Json::object();
        q["lesson_id"] = lessonId;
        q["question_id"] = questionId;
        q["level"] = h.level;
        q["day"] = QStringLiteral("2025.%1.%2")
                       .arg(3 + k % 9, 2, 10, QLatin1Char('0'))
                       .arg(1 + (j * 3) % 28, 2, 10, QLatin1Char('0'))
                       .toStdString();
        static const char *sources[] = {"课后练习", "强化练习", "单元测试"};
        q["type"] = sources[j % 3];
        q["qtype"] = b.value("type", "解答题");
        Json info = Json::object();
        if (knowledges.is_array() && !knowledges.empty())
            info["knowledge"] = {{"name", knowledges[size_t(j) % knowledges.size()]["name"]}};
        else
            info["knowledge"] = {{"name", "综合"}};
        info["reason"] = h.reasons;
        q["info"] = std::move(info);
        q["content"] = std::move(content);
        // Every third answer is only in the explanation, whose lines the answer card spaces out.
        if (j % 3 == 2) {
            q["solution"] = "";
            q["explains"] = html(b.value("explains", Json())) + "<br>易错提醒：先审清题意，再动笔。";
        } else {
            q["solution"] = html(b.value("solution", Json()));
            q["explains"] = html(b.value("explains", Json()));
        }
        return q;
    }

    FakeService &_server;
    std::map<qint64, Held> _held;
};

} // namespace

std::optional<std::string> demo::reviewPrintRefusal(qint64 lessonId)
{
    if (!demo::textbookLessons(demo::textbookOfLesson(lessonId)).is_array())
        return "未找到该课程";
    if (!ReviewStore::printable(lessonId))
        return "本讲暂无错题";
    if (lessonId % 100 - 1 == refusedLesson)
        return "本讲错题正在整理，暂不能打印";
    return std::nullopt;
}

void DemoService::registerReview()
{
    auto review = std::make_shared<ReviewStore>(_server);
    auto fail = [](FakeService::Exchange &x, const QString &func, int errorNumber,
                   const std::string &message) {
        x.replyJson(FakeService::functionError(func, errorNumber, message, token()), 200, reviewReplyDelayMs);
    };
    auto answer = [](FakeService::Exchange &x, const QString &func, const Json &data) {
        x.replyJson(FakeService::functionReply(func, data, token()), 200, reviewReplyDelayMs);
    };

    _server.onFunc(QStringLiteral("reviewbook"), [=](const Json &param, FakeService::Exchange &x) {
        const QString func = QStringLiteral("reviewbook");
        if (demo::failsNow(func))
            return fail(x, func, 500, "服务繁忙，请稍后再试");
        const auto textbookId = json::integer(json::member(param, "id"));
        const Json book = textbookId ? review->book(*textbookId) : Json();
        if (book.is_null())
            return fail(x, func, 1001, "未找到该教材");
        answer(x, func, book);
    });

    // The label is toggled among the held reasons: the request names it, not its state.
    _server.onFunc(QStringLiteral("reviewbookReason"), [=](const Json &param, FakeService::Exchange &x) {
        const QString func = QStringLiteral("reviewbookReason");
        const auto lessonId = json::integer(json::member(param, "lesson_id"));
        const auto questionId = json::integer(json::member(param, "question_id"));
        const Json &reason = json::member(param, "reason");
        Held *h = lessonId && questionId ? review->held(*lessonId, *questionId) : nullptr;
        if (!h || !reason.is_string() || reason.get<std::string>().empty())
            return fail(x, func, 1000, "参数错误");
        auto at = std::find(h->reasons.begin(), h->reasons.end(), reason);
        if (at != h->reasons.end())
            h->reasons.erase(at);
        else
            h->reasons.push_back(reason);
        answer(x, func, Json{{"reason", h->reasons}});
    });

    _server.onFunc(QStringLiteral("reviewbookLevel"), [=](const Json &param, FakeService::Exchange &x) {
        const QString func = QStringLiteral("reviewbookLevel");
        const auto lessonId = json::integer(json::member(param, "lesson_id"));
        const auto questionId = json::integer(json::member(param, "question_id"));
        const auto level = json::integer(json::member(param, "level"));
        Held *h = lessonId && questionId ? review->held(*lessonId, *questionId) : nullptr;
        if (!h || !level || *level < 0 || *level > 3)
            return fail(x, func, 1000, "参数错误");
        h->level = *level;
        answer(x, func, Json{{"level", *level}});
    });
}
