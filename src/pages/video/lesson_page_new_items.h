#pragma once

#include "utils/json.h"

#include <QString>
#include <cmath>

// What the lesson page reads of a lesson item, shared by the files of its state.
namespace lesson_items {

inline QString typeOf(const Json &item)
{
    return json::text(json::member(item, "type"));
}

inline QString nameOf(const Json &item)
{
    return json::shown(json::member(item, "name"));
}

inline qint64 wholeSecondsMs(double seconds)
{
    // Halves away from zero.
    return qint64(std::lround(seconds)) * 1000;
}

} // namespace lesson_items
