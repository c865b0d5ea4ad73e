#pragma once

#include <QtGlobal>
#include <cmath>
#include <optional>

// Ids reach QML as JavaScript numbers, exact up to 2^53; they come back to C++ as doubles
// (a qint64 parameter or property would round 2^53 - 1 up on the way).
namespace QmlId {

// The largest whole number a JavaScript number holds exactly.
inline constexpr double exactLimit = 9007199254740992.0; // 2^53

// The whole number a JavaScript number stands for; nothing for a fraction, a value past
// 2^53 (no longer exact) or one that is not finite.
inline std::optional<qint64> fromNumber(double value)
{
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > exactLimit)
        return std::nullopt;
    return qint64(value);
}

// As a JavaScript number.
inline double toNumber(qint64 id)
{
    return double(id);
}

} // namespace QmlId
