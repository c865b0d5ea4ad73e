#pragma once

#include "utils/json.h"

#include <QObject>
#include <QString>
#include <functional>

// What every print control of the application tells the student once the service has
// answered a print request: accepted, the service's reason for a refusal, or our own words
// when the request failed on our side.
namespace PrintOutcome {

inline constexpr const char *acceptedText = "提交成功，请在管理系统确认打印";
inline constexpr const char *failedText = "提交失败，请稍后再试";

// Whether the reply accepts the request.
bool accepted(const Json &reply);
// The toast for a reply.
QString message(const Json &reply);

// Calls `func` with `params` and, when the reply comes while `context` lives, prints the
// diagnostic line `diagnostic` followed by the reply (by default the function's name and
// " result: "), shows its toast over `context` and hands the reply to `after`.
void send(QObject *context, const QString &func, const Json &params,
          std::function<void(const Json &reply)> after = {}, const QString &diagnostic = {});

} // namespace PrintOutcome
