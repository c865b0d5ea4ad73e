/*
 * Turns the reply to a print request into the toast the student sees: send makes the call, message
 * chooses the words with the help of accepted, and the caller's follow-up runs after the toast.
 */
#include "pages/print_outcome.h"

#include "components/toast.h"
#include "utils/agent.h"

#include <QDebug>

namespace PrintOutcome {

bool accepted(const Json &reply)
{
    return !json::isErrorMap(reply);
}

QString message(const Json &reply)
{
    if (accepted(reply))
        return QString::fromUtf8(acceptedText);
    // The client's own failures (errno -1) carry technical texts, not words for the student.
    const QString reason = json::textOrNumber(json::member(reply, "errmsg")).value_or(QString());
    // A refusal that gives no reason gets the general failure text too.
    return json::errorNumber(reply) == -1 || reason.isEmpty() ? QString::fromUtf8(failedText) : reason;
}

void send(QObject *context, const QString &func, const Json &params, std::function<void(const Json &)> after,
          const QString &diagnostic)
{
    QPointer<QObject> ctx(context);
    const QString line = diagnostic.isEmpty() ? func + QStringLiteral(" result: ") : diagnostic;
    Agent::instance().asyncCall(func, params, context, [ctx, line, after](const Json &reply) {
        qDebug().noquote() << line + json::qs(json::dump(reply));
        Toast::show(ctx, message(reply));
        // Runs after a refusal as well, so the follow-up has to check the reply itself.
        if (after)
            after(reply);
    });
}

} // namespace PrintOutcome
