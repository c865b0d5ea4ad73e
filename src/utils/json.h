#pragma once

#include <QJSValue>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>
#include <optional>

// Service data, request bodies, route arguments and log records keep the order in which
// their keys were written and tell integers from decimals; Qt's own JSON types do neither.
using Json = nlohmann::ordered_json;

class QJSEngine;

namespace json {

inline QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}
inline std::string str(const QString &s)
{
    return s.toStdString();
}

// The text of a JSON string, or an empty text for anything else.
QString text(const Json &value);

// Tolerant readers of service data: the service may leave a key out, send null, or send a
// number as decimal text; these read what it sends without throwing.
// The member `key` of a map; null when it is absent or `map` is no map.
const Json &member(const Json &map, const char *key);
// Element `i` of a list; null when it is outside the list or `list` is no list.
const Json &element(const Json &list, size_t i);
// A whole number: an integer, a decimal without fraction, or a text holding a decimal integer.
std::optional<qint64> integer(const Json &value);
// A text, or the text form of a number; nothing for anything else.
std::optional<QString> textOrNumber(const Json &value);
// Anything shown as text on screen: nothing (absent, null) shows the empty text, a text shows
// as it is, anything else in its display form.
QString shown(const Json &value);
// Whether the value is a number equal to `n`.
bool isNumber(const Json &value, double n);
// Whether a key exists in an object (false for non-objects).
bool has(const Json &value, const char *key);
// Whether the value is a map carrying "errno": the shape of every failure the client yields.
bool isErrorMap(const Json &value);
// The error number of an error map as a double (0 when it is not a number).
double errorNumber(const Json &value);

// Compact text, characters outside ASCII kept as they are.
std::string dump(const Json &value);
// Parses text; returns false and sets `error` to the kind of failure and its byte position
// when it is not JSON (never any of the text: it may hold a token or a password).
bool parse(const QByteArray &text, Json &out, QString *error = nullptr);

// Crossing into QML: maps become QVariantMap (QML does not see the order), lists QVariantList.
QVariant toVariant(const Json &value);
QJSValue toJSValue(QJSEngine *engine, const Json &value);
// Crossing back: a value from QML, read in the order its properties were written.
Json fromJSValue(const QJSValue &value);
Json fromVariant(const QVariant &value);

// The text form of a value as the page reports carry it: maps as {key: value, ...} in
// insertion order, lists as [a, b], texts without quotes, null as "null", decimals with a
// fractional part ("2.0").
QString displayText(const Json &value);

} // namespace json
