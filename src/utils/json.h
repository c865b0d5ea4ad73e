#pragma once

#include <QJSValue>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>

// Service data, request bodies, route arguments and log records keep the order in which
// their keys were written and tell integers from decimals; Qt's own JSON types do neither.
using Json = nlohmann::ordered_json;

class QJSEngine;

namespace json {

inline QString qs(const std::string &s) { return QString::fromStdString(s); }
inline std::string str(const QString &s) { return s.toStdString(); }

// The text of a JSON string, or an empty text for anything else.
QString text(const Json &value);
// Whether a key exists in an object (false for non-objects).
bool has(const Json &value, const char *key);
// Whether the value is a map carrying "errno": the shape of every failure the client yields.
bool isErrorMap(const Json &value);
// The error number of an error map as a double (0 when it is not a number).
double errorNumber(const Json &value);

// Compact text, characters outside ASCII kept as they are.
std::string dump(const Json &value);
// Parses text; returns false and sets `error` to the decoder's message when it is not JSON.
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
