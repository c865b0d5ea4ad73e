/*
 * Answers the account calls from a fixed table. A successful login stores the account's id in
 * _signedInId, and the calls for the home page and the application's kind look that id up again,
 * so their answers follow the last login and not the request. The id is one value for the whole
 * service: a second client's login replaces the first's. The minute reports are the exception and
 * go by the id in their own param.
 */
#include "tools/demo_service/demo_service.h"

#include "tools/demo_service/demo_content.h"

#include <string>

namespace {

struct Account
{
    const char *mobile;
    const char *password;
    qint64 id;
    const char *name;
    const char *gender;
    const char *app; // the answer of "checkPrepare"
    // Makes "tick" refuse this account's reports of type "tick"; its "enter" and "exit" reports
    // still succeed.
    bool ticksRefused;
};

// The demo's accounts: the student of the README, one that prepares lessons, and one whose
// minute reports the service refuses (to try the refusal dialog).
const Account kAccounts[] = {
    // Ids beyond 32 bits, up to the largest a QML number holds exactly (2^53 - 1).
    {"13800000001", "xuetang123", 2147493649, "林小禾", "女", "vorelia_student", false},
    {"13800000002", "xuetang123", 1099511638018, "陈老师", "男", "vorelia_prepare", false},
    {"13800000003", "xuetang123", 9007199254740991, "周一鸣", "男", "vorelia_student", true},
};

// A field of a call's param, or null (also when the param is not a map).
Json paramField(const Json &param, const char *key)
{
    // value() throws on anything but an object, so the kind is checked first; a missing key falls
    // to the null default.
    return param.is_object() ? param.value(key, Json()) : Json();
}

// Null for an unknown id, and so for 0, the signed-out state. The pointer leads into the constant
// table, so it stays valid for the run and is not freed.
const Account *accountById(qint64 id)
{
    for (const Account &a : kAccounts) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

// The lesson id goes out as a JSON number in data_id, unlike the textbook_id of the review_book
// items, which is decimal text.
Json lessonItem(const char *name, const char *desc, const char *status, qint64 lessonId)
{
    return Json{
        {"name", name}, {"desc", desc}, {"status", status}, {"type", "lesson"}, {"data_id", lessonId}};
}

// Name and gender come from the account; grade and area are the same for all, and so are the
// courses for every account that gets past the early return.
Json indexData(const Account &account)
{
    Json data = Json::object();
    data["name"] = account.name;
    data["gender"] = account.gender;
    data["grade"] = "初二";
    data["area"] = "杭州市西湖区";
    // Wrapped in a QByteArray to compare the text; == on two char pointers would compare
    // addresses.
    if (QByteArray(account.app) == "vorelia_prepare") {
        // Preparing lessons, not studying: nothing learnt today.
        data["stat_day"] = "今天还没有开始学习";
        // An empty array and not a missing key, so "stat" has the same type for both kinds of
        // account.
        data["stat"] = Json::array();
        return data;
    }
    // Agrees with the courses below: 32 + 16 + 0 = 48 minutes, and two lessons marked "已完成". A
    // change to one needs the other changed too.
    data["stat_day"] = "今天已学习 48 分钟，完成 2 节课";

    Json maths = Json::object();
    maths["course_id"] = 2;
    maths["course"] = "初中数学";
    maths["time"] = "32分钟";
    // The review item's count matches the review book: its lesson id ends in 03, the review code
    // takes id % 100 - 1 = 2 as the place, and questionCount(2) is 6, the number in the status.
    maths["items"] = Json::array({
        lessonItem("第5讲 一元一次方程的应用", "行程问题与工程问题", "已完成",
                   demo::homeLessonEquationsApplied),
        lessonItem("第4讲 解一元一次方程", "", "学习中", demo::homeLessonEquations),
        Json{{"name", "错题本"},
             {"desc", "第3讲 一元一次方程"},
             {"status", "6道待复习"},
             {"type", "review_book"},
             // The first textbook of junior high maths, as decimal text, and its third lesson.
             {"textbook_id", std::to_string(demo::textbookIdBase)},
             {"lesson_id", demo::textbookIdBase * 100 + 3}},
    });

    Json physics = Json::object();
    physics["course_id"] = 4;
    physics["course"] = "初中物理";
    physics["time"] = "16分钟";
    // The review item here names only its textbook: it has no lesson_id and its desc is empty.
    physics["items"] = Json::array({
        lessonItem("第2讲 光的反射", "平面镜成像的特点", "已完成", demo::homeLessonReflection),
        Json{{"name", "错题本"},
             {"desc", ""},
             {"status", "1道待复习"},
             {"type", "review_book"},
             {"textbook_id", std::to_string(demo::textbookIdBase + 10000)}},
    });

    Json english = Json::object();
    english["course_id"] = 3;
    english["course"] = "初中英语";
    english["time"] = "0分钟";
    // Json::array() keeps this one-element list an array; with bare braces some compilers take a
    // single value as a copy of it.
    english["items"] = Json::array({
        Json{{"name", "单元测试卷"}, {"desc", "Unit 3 阅读理解"}, {"status", "待完成"}, {"type", "paper"}},
    });

    data["stat"] = Json::array({maths, physics, english});
    return data;
}

} // namespace

void DemoService::registerSignIn()
{
    _server.onFunc(QStringLiteral("login"), [this](const Json &param, FakeService::Exchange &exchange) {
        const QString mobile = json::text(paramField(param, "mobile"));
        const QString password = json::text(paramField(param, "password"));
        for (const Account &a : kAccounts) {
            // Both fields must match the same row. A failed login leaves _signedInId alone, so an
            // earlier sign-in stays in force.
            if (mobile == QLatin1String(a.mobile) && password == QString::fromUtf8(a.password)) {
                _signedInId = a.id;
                exchange.replyJson(FakeService::functionReply(QStringLiteral("login"), a.id, token()));
                return;
            }
        }
        exchange.replyJson(
            FakeService::functionError(QStringLiteral("login"), 1001, "手机号或密码错误", token()));
    });

    _server.onFunc(QStringLiteral("checkPrepare"), [this](const Json &, FakeService::Exchange &exchange) {
        const Account *a = accountById(_signedInId);
        Json data = Json::object();
        // With nobody signed in this still succeeds and names the student application, where
        // "index" answers with an error.
        data["app"] = a ? a->app : "vorelia_student";
        exchange.replyJson(FakeService::functionReply(QStringLiteral("checkPrepare"), data, token()));
    });

    _server.onFunc(QStringLiteral("index"), [this](const Json &, FakeService::Exchange &exchange) {
        const Account *a = accountById(_signedInId);
        if (!a) {
            exchange.replyJson(FakeService::functionError(QStringLiteral("index"), 401, "请先登录", token()));
            return;
        }
        exchange.replyJson(FakeService::functionReply(QStringLiteral("index"), indexData(*a), token()));
    });

    _server.onFunc(QStringLiteral("logout"), [this](const Json &, FakeService::Exchange &exchange) {
        // Until the next login "index" is refused and "checkPrepare" gives its default. Logging
        // out twice gives the same reply.
        _signedInId = 0;
        exchange.replyJson(FakeService::functionReply(QStringLiteral("logout"), Json::object(), token()));
    });

    // Page reports ("enter", "exit") and the minute's report ("tick"). The minute reports of
    // the account that is signed in elsewhere are refused with a message.
    _server.onFunc(QStringLiteral("tick"), [](const Json &param, FakeService::Exchange &exchange) {
        const Json id = paramField(param, "id");
        // The type is checked before get(), which throws on a value that is not a number. An id
        // sent as text finds no account and gets the ordinary success reply.
        const Account *a = id.is_number_integer() ? accountById(id.get<qint64>()) : nullptr;
        if (a && a->ticksRefused && json::text(paramField(param, "type")) == QLatin1String("tick")) {
            exchange.replyJson(FakeService::functionError(
                QStringLiteral("tick"), 2001, "您的账号已在另一台设备上登录，请重新登录", token()));
            return;
        }
        exchange.replyJson(FakeService::functionReply(QStringLiteral("tick"), Json::object(), token()));
    });
}
