#pragma once

#include "utils/json.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <stdexcept>

// The name under which the converter knows a wanted type. Entities add their own.
template <class T> struct JsonTypeName;
template <> struct JsonTypeName<QString>
{
    static QString name() { return QStringLiteral("String"); }
};
template <> struct JsonTypeName<qint64>
{
    static QString name() { return QStringLiteral("int"); }
};
template <> struct JsonTypeName<double>
{
    static QString name() { return QStringLiteral("double"); }
};
template <> struct JsonTypeName<bool>
{
    static QString name() { return QStringLiteral("bool"); }
};
template <> struct JsonTypeName<QDateTime>
{
    static QString name() { return QStringLiteral("DateTime"); }
};
template <> struct JsonTypeName<Json>
{
    static QString name() { return QStringLiteral("Map"); }
};

// Thrown by readers for a value they cannot take; the converter turns it into none.
class JsonConvertError : public std::runtime_error
{
public:
    explicit JsonConvertError(const QString &message);
    // The readers and fields being read where it was thrown, innermost first.
    QString trace() const { return _trace; }

private:
    QString _trace;
};

// The readers of the typed entities, by type name.
class JsonConvertClassCollection
{
public:
    using Reader = std::function<std::any(const Json &map)>;
    static const QHash<QString, Reader> &readers();
};

// Converts decoded JSON values to wanted types with forgiving coercions: a value that
// cannot be coerced gives none, so a reader keeps the field's default.
class JsonConvert
{
public:
    template <class T> std::optional<T> convert(const Json &value) const
    {
        if (value.is_null())
            return std::nullopt;
        if (auto same = alreadyA<T>(value))
            return same;
        const std::optional<std::any> result = asT(value, JsonTypeName<T>::name());
        if (!result)
            return std::nullopt;
        return std::any_cast<T>(*result);
    }

    // The coercion to the type called `typeName`; any failure is printed and gives none.
    std::optional<std::any> asT(const Json &value, const QString &typeName) const;

    // The value's text form, as the coercions read it.
    static QString textOf(const Json &value);
    // The kind of a value, for failure messages ("Map", "List", "String", ...).
    static QLatin1String kindOf(const Json &value);

private:
    template <class T> static std::optional<T> alreadyA(const Json &value)
    {
        if constexpr (std::is_same_v<T, QString>) {
            if (value.is_string())
                return json::qs(value.get<std::string>());
        } else if constexpr (std::is_same_v<T, qint64>) {
            if (value.is_number_integer())
                return value.get<qint64>();
        } else if constexpr (std::is_same_v<T, double>) {
            if (value.is_number_float())
                return value.get<double>();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (value.is_boolean())
                return value.get<bool>();
        } else if constexpr (std::is_same_v<T, Json>) {
            if (value.is_object())
                return value;
        }
        return std::nullopt;
    }
};

// The one converter of the run, made at its first use.
JsonConvert &jsonConvert();

// Names the reader and field being read, for the trace printed with a failed coercion.
class JsonReadFrame
{
public:
    JsonReadFrame(const char *reader, const char *key);
    ~JsonReadFrame();
    JsonReadFrame(const JsonReadFrame &) = delete;
    JsonReadFrame &operator=(const JsonReadFrame &) = delete;
    static QString currentTrace();
};

// Reads `map[key]` into `field` when it converts; otherwise the field keeps its value.
template <class T> void readField(const char *reader, const Json &map, const char *key, T &field)
{
    JsonReadFrame frame(reader, key);
    const auto it = map.find(key);
    if (it == map.end())
        return;
    if (std::optional<T> v = jsonConvert().convert<T>(*it))
        field = std::move(*v);
}

template <class T>
void readField(const char *reader, const Json &map, const char *key, std::optional<T> &field)
{
    JsonReadFrame frame(reader, key);
    const auto it = map.find(key);
    if (it == map.end())
        return;
    if (std::optional<T> v = jsonConvert().convert<T>(*it))
        field = std::move(*v);
}
