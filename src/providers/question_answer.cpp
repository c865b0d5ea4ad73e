/*
 * Turns one question's mark into a request and hands it to the shared queue, either as a plain
 * call or as a tracked change that can be undone.
 */
#include "providers/question_answer.h"

#include "utils/serial_calls.h"

#include <utility>

Json QuestionAnswer::params() const
{
    Json params = Json::object();
    params["lesson_id"] = lessonId;
    params["id"] = json::str(questionId);
    params["status"] = status;
    params["qtype"] = json::str(qtype);
    params["answer"] = "";
    return params;
}

void QuestionAnswer::send(QObject *context, Agent::Callback done) const
{
    SerialCalls::instance().call(QStringLiteral("QuestionAnswer"), params(), context, std::move(done));
}

void QuestionAnswer::report(ReportedValues &marks, const QString &key, const Json &before, QObject *context,
                            ReportedValues::Handlers handlers) const
{
    // `status` goes in twice: inside the parameters, and as the value remembered as accepted once
    // this report succeeds.
    marks.report(key, before, status, QStringLiteral("QuestionAnswer"), params(), context,
                 std::move(handlers));
}
