#pragma once

#include "providers/reported_values.h"
#include "utils/agent.h"
#include "utils/json.h"

#include <QObject>
#include <QString>

// The answer report: the student's own mark of one question (1 right, 2 wrong), told to the
// service as "QuestionAnswer". The lesson holders and the practice holder send the same request.
struct QuestionAnswer
{
    qint64 lessonId = 0;
    // In a lesson the name of the item holding the question; in a practice its kind.
    QString qtype;
    QString questionId;
    int status = 0;

    // The request's parameters, in the service's key order.
    Json params() const;

    // Sent through the shared call queue, behind the calls still out; `done` gets the reply
    // while `context` lives (with no context and no `done`, the reply is not read).
    void send(QObject *context, Agent::Callback done) const;

    // Reported as the change of the mark known as `key` from `before`: a failed report with no
    // later one of the same key behind it puts back the mark the service last took.
    void report(ReportedValues &marks, const QString &key, const Json &before, QObject *context,
                ReportedValues::Handlers handlers) const;
};
