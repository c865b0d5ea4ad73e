#include "providers/review_book_provider.h"

#include "base/provider_create.h"
#include "utils/agent.h"
#include "utils/serial_calls.h"

#include <QDebug>

namespace {

const Json &nullValue()
{
    static const Json value;
    return value;
}

const Json &emptyList()
{
    static const Json list = Json::array();
    return list;
}

// Why the reply cannot be read as a book; empty when it can.
QString shapeFault(const Json &result)
{
    if (!result.is_object())
        return QStringLiteral("the reply is not a map");
    const Json &lessons = json::member(result, "lessons");
    if (lessons.is_null())
        return {};
    if (!lessons.is_array())
        return QStringLiteral("\"lessons\" is not a list");
    for (const Json &lesson : lessons) {
        if (!lesson.is_object())
            return QStringLiteral("a lesson is not a map");
        const Json &questions = json::member(lesson, "questions");
        if (questions.is_null())
            continue;
        if (!questions.is_array())
            return QStringLiteral("\"questions\" is not a list");
        for (const Json &q : questions) {
            if (!q.is_object())
                return QStringLiteral("a question is not a map");
        }
    }
    return {};
}

bool hasQuestions(const Json &lesson)
{
    const Json &questions = json::member(lesson, "questions");
    return questions.is_array() && !questions.empty();
}

} // namespace

ReviewBookProvider *ReviewBookProvider::create(QQmlEngine *, QJSEngine *)
{
    return exposeToQml(ProviderCreate::get<ReviewBookProvider>());
}

void ReviewBookProvider::getReviewBookList(QObject *context, Loaded onLoaded, qint64 textbookId)
{
    _lessonList = Json::array();
    // Nothing of this book can be printed until it has been read.
    _printLessonId = 0;
    Load load{context, context != nullptr, std::move(onLoaded), textbookId};
    if (_running)
        _pending = std::move(load);
    else
        sendLoad(std::move(load));
    notifyListeners();
}

void ReviewBookProvider::sendLoad(Load load)
{
    qDebug().noquote() << "reviewBook textbookId: " + QString::number(load.textbookId);
    Json params = Json::object();
    params["id"] = load.textbookId;
    _running = std::move(load);
    Agent::instance().asyncCall(QStringLiteral("reviewbook"), params, this,
                                [this](const Json &result) { loadReturned(result); });
}

void ReviewBookProvider::loadReturned(const Json &result)
{
    qDebug().noquote() << "reviewBook result: " + json::qs(json::dump(result));
    const Load done = std::move(*_running);
    _running.reset();
    // A later request supersedes this reply.
    if (_pending) {
        Load next = std::move(*_pending);
        _pending.reset();
        sendLoad(std::move(next));
        return;
    }
    apply(done, result);
}

void ReviewBookProvider::apply(const Load &load, const Json &result)
{
    if (json::isErrorMap(result)) {
        _isError = true;
        notifyListeners();
        return;
    }
    if (const QString fault = shapeFault(result); !fault.isEmpty()) {
        qDebug().noquote() << "数据解析异常: " + fault;
        _isError = true;
        notifyListeners();
        return;
    }
    _isError = false;
    const Json &lessons = json::member(result, "lessons");
    _lessonList = lessons.is_array() ? lessons : Json::array();
    const Json &first = json::element(_lessonList, 0);
    _printLessonId = hasQuestions(first) ? json::integer(json::member(first, "id")).value_or(0) : 0;
    for (Json &lesson : _lessonList) {
        lesson["isOpenAnswerSwitch"] = false;
        lesson["isSelect"] = false;
        if (!hasQuestions(lesson))
            continue;
        for (Json &q : lesson["questions"]) {
            q["isSelectReasonMap"] = Json::object();
            q["sKeyList"] = Json::array();
        }
    }
    if (load.onLoaded && (!load.contextGiven || load.context))
        load.onLoaded(_lessonList);
    notifyListeners();
}

void ReviewBookProvider::updateReason(qint64 lessonId, qint64 questionId, const QString &reason)
{
    Json params = Json::object();
    params["lesson_id"] = lessonId;
    params["question_id"] = questionId;
    params["reason"] = json::str(reason);
    SerialCalls::instance().call(QStringLiteral("reviewbookReason"), params, this, [](const Json &result) {
        if (json::isErrorMap(result))
            qDebug().noquote() << "提交错因分析时出错: " + json::qs(json::dump(result));
        else
            qDebug().noquote() << "response: " + json::qs(json::dump(result));
    });
}

void ReviewBookProvider::updateStarLevel(qint64 lessonId, qint64 questionId, int level)
{
    Json params = Json::object();
    params["lesson_id"] = lessonId;
    params["question_id"] = questionId;
    params["level"] = level;
    SerialCalls::instance().call(QStringLiteral("reviewbookLevel"), params, this, [](const Json &result) {
        if (json::isErrorMap(result))
            qDebug().noquote() << "更新星级时出错: " + json::qs(json::dump(result));
        else
            qDebug().noquote() << "response: " + json::qs(json::dump(result));
    });
}

const Json &ReviewBookProvider::lesson(int lesson) const
{
    return lesson < 0 ? nullValue() : json::element(_lessonList, size_t(lesson));
}

const Json &ReviewBookProvider::questions(int lesson) const
{
    const Json &list = json::member(this->lesson(lesson), "questions");
    return list.is_array() ? list : emptyList();
}

const Json &ReviewBookProvider::question(int lesson, int question) const
{
    return question < 0 ? nullValue() : json::element(questions(lesson), size_t(question));
}

Json *ReviewBookProvider::questionAt(int lesson, int question)
{
    if (this->question(lesson, question).is_null())
        return nullptr;
    return &_lessonList[size_t(lesson)]["questions"][size_t(question)];
}

bool ReviewBookProvider::selectLesson(int lesson)
{
    if (this->lesson(lesson).is_null())
        return false;
    for (size_t i = 0; i < _lessonList.size(); ++i)
        _lessonList[i]["isSelect"] = int(i) == lesson;
    const Json &chosen = _lessonList[size_t(lesson)];
    _printLessonId = hasQuestions(chosen) ? json::integer(json::member(chosen, "id")).value_or(0) : 0;
    return true;
}

void ReviewBookProvider::setSelected(int lesson, bool selected)
{
    if (!this->lesson(lesson).is_null())
        _lessonList[size_t(lesson)]["isSelect"] = selected;
}

void ReviewBookProvider::setAnswerSwitch(int lesson, bool on)
{
    if (!this->lesson(lesson).is_null())
        _lessonList[size_t(lesson)]["isOpenAnswerSwitch"] = on;
}

void ReviewBookProvider::setLevel(int lesson, int question, int level)
{
    if (Json *q = questionAt(lesson, question))
        (*q)["level"] = level;
}

void ReviewBookProvider::setReasonFlags(int lesson, int question, const QStringList &labels)
{
    Json *q = questionAt(lesson, question);
    if (!q)
        return;
    Json flags = Json::object();
    Json keys = Json::array();
    for (const QString &label : labels)
        flags[json::str(label)] = false;
    const Json &held = json::member(json::member(*q, "info"), "reason");
    if (held.is_array()) {
        for (const Json &reason : held) {
            if (reason.is_string() && labels.contains(json::text(reason)))
                keys.push_back(reason);
        }
    }
    for (const Json &key : keys)
        flags[key.get<std::string>()] = true;
    (*q)["isSelectReasonMap"] = std::move(flags);
    (*q)["sKeyList"] = std::move(keys);
}

bool ReviewBookProvider::toggleReason(int lesson, int question, const QString &label)
{
    Json *q = questionAt(lesson, question);
    if (!q)
        return false;
    Json &flags = (*q)["isSelectReasonMap"];
    if (!flags.is_object())
        flags = Json::object();
    const Json &now = json::member(flags, json::str(label).c_str());
    const bool on = !(now.is_boolean() && now.get<bool>());
    flags[json::str(label)] = on;
    return on;
}

#include "moc_review_book_provider.cpp"
