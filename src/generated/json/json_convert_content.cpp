/*
 * Coerces decoded JSON values to the type a field wants. readField() opens a JsonReadFrame and
 * calls convert(), which turns to asT() when the value is not already of that type; for an entity,
 * asT() calls its reader, which calls readField() again one level down. A failure thrown on the
 * way is caught by the nearest asT(), printed with the open frames and turned into none, so an
 * outer entity loses one field and not the whole.
 */
#include "generated/json/json_convert_content.h"

#include "generated/json/app_version_entity.g.h"
#include "generated/json/question_list_entity.g.h"

#include <QDebug>
#include <QList>
#include <cmath>
#include <limits>

namespace {

// The reads in progress on this thread, outermost first. Being per thread, it needs no lock.
thread_local QList<QString> t_frames;

// Numbers the frames from the innermost: with A opened before B, B is #0 and A is #1. Without
// frames a fixed line stands in.
QString traceText()
{
    QString text;
    for (qsizetype i = t_frames.size() - 1, n = 0; i >= 0; --i, ++n)
        text += QStringLiteral("\n#%1      %2").arg(n).arg(t_frames[i]);
    if (text.isEmpty())
        text = QStringLiteral("\n#0      JsonConvert.convert");
    return text;
}

const char *kindName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object:
        return "Map";
    case Json::value_t::array:
        return "List";
    case Json::value_t::string:
        return "String";
    case Json::value_t::boolean:
        return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "int";
    case Json::value_t::number_float:
        return "double";
    default:
        return "Null";
    }
}

// Also accepts "inf" and "nan", which parseInt() has to rule out for itself.
std::optional<double> parseDouble(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// Gives none for text that is no number, but throws for one that is infinite or NaN.
std::optional<qint64> parseInt(const QString &text)
{
    bool ok = false;
    // Whole numbers are tried first because a double would lose digits beyond 2^53.
    const qint64 whole = text.trimmed().toLongLong(&ok, 10);
    if (ok)
        return whole;
    const std::optional<double> decimal = parseDouble(text);
    if (!decimal)
        return std::nullopt;
    if (!std::isfinite(*decimal))
        throw JsonConvertError(QStringLiteral("Unsupported operation: %1.toInt()").arg(text.trimmed()));
    // The limit is 2^63, one past the largest qint64. Casting a double from there on is undefined,
    // so both ends are clamped.
    if (*decimal >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (*decimal <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    // Drops the fraction towards zero: "12.9" gives 12 and "-12.9" gives -12.
    return qint64(std::trunc(*decimal));
}

QDateTime parseDateTime(const QString &text)
{
    QString s = text.trimmed();
    // Turns "2024-01-02 03:04:05" into the form with a "T" between date and time; index 10 is just
    // after the date.
    if (s.size() > 10 && s.at(10) == u' ')
        s[10] = u'T';
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid())
        throw JsonConvertError(QStringLiteral("Invalid date format %1").arg(text));
    return t;
}

} // namespace

QLatin1String JsonConvert::kindOf(const Json &value)
{
    return QLatin1String(kindName(value));
}

QString JsonReadFrame::currentTrace()
{
    return traceText();
}

// The trace is taken here because unwinding removes the frames before a handler runs.
JsonConvertError::JsonConvertError(const QString &message)
    : std::runtime_error(message.toStdString()), _trace(traceText())
{}

JsonReadFrame::JsonReadFrame(const char *reader, const char *key)
{
    t_frames.append(QStringLiteral("%1 (%2)").arg(QLatin1String(reader), QLatin1String(key)));
}

// Takes off the last entry, which is its own as long as frames are scoped locals that end in
// reverse order.
JsonReadFrame::~JsonReadFrame()
{
    t_frames.removeLast();
}

JsonConvert &jsonConvert()
{
    static JsonConvert converter;
    return converter;
}

// Strings come without quotes, anything else as its JSON: 5 gives "5" and true gives "true", which
// the comparisons in asT() rely on.
QString JsonConvert::textOf(const Json &value)
{
    if (value.is_string())
        return json::qs(value.get<std::string>());
    return json::qs(json::dump(value));
}

// Each std::any must hold exactly the type whose JsonTypeName is the key, since convert() casts it
// back to that type.
const QHash<QString, JsonConvertClassCollection::Reader> &JsonConvertClassCollection::readers()
{
    static const QHash<QString, Reader> map{
        {QStringLiteral("AppVersionEntity"),
         [](const Json &m) { return std::any($AppVersionEntityFromJson(m)); }},
        {QStringLiteral("AppVersionInfo"),
         [](const Json &m) { return std::any($AppVersionInfoFromJson(m)); }},
        {QStringLiteral("QuestionListEntity"),
         [](const Json &m) { return std::any($QuestionListEntityFromJson(m)); }},
        {QStringLiteral("QuestionListContent"),
         [](const Json &m) { return std::any($QuestionListContentFromJson(m)); }},
        {QStringLiteral("QuestionListContentContent"),
         [](const Json &m) { return std::any($QuestionListContentContentFromJson(m)); }},
    };
    return map;
}

std::optional<std::any> JsonConvert::asT(const Json &value, const QString &typeName) const
{
    // Null counts as no value and not as a failure, so nothing is printed.
    if (value.is_null())
        return std::nullopt;
    try {
        const QString text = textOf(value);
        if (typeName == u"String")
            return std::any(text);
        if (typeName == u"int") {
            if (value.is_number_integer())
                return std::any(value.get<qint64>());
            // Text that is no number gives none here without a printed line, unlike the double
            // case below.
            const std::optional<qint64> v = parseInt(text);
            return v ? std::optional<std::any>(*v) : std::nullopt;
        }
        if (typeName == u"double") {
            const std::optional<double> v = parseDouble(text);
            if (!v)
                throw JsonConvertError(QStringLiteral("FormatException: Invalid double\n%1").arg(text));
            return std::any(*v);
        }
        if (typeName == u"DateTime")
            return std::any(parseDateTime(text));
        if (typeName == u"bool") {
            if (value.is_boolean())
                return std::any(value.get<bool>());
            if (text == u"0" || text == u"1")
                return std::any(text == u"1");
            // Unknown text becomes false and not none, so it replaces the field's default.
            return std::any(text == u"true");
        }
        if (typeName == u"Map" || typeName.startsWith(u"Map<")) {
            if (!value.is_object())
                throw JsonConvertError(
                    QStringLiteral("type '%1' is not a subtype of type 'Map'").arg(kindOf(value)));
            return std::any(value);
        }
        const auto &readers = JsonConvertClassCollection::readers();
        if (const auto it = readers.constFind(typeName); it != readers.constEnd()) {
            if (!value.is_object())
                throw JsonConvertError(
                    QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'")
                        .arg(kindOf(value)));
            // What the nested reader throws is caught below, so it ends at this value.
            return (*it)(value);
        }
        throw JsonConvertError(typeName + QStringLiteral(" unimplemented,you can try running the app again"));
    } catch (const JsonConvertError &e) {
        // Uses the trace stored at the throw, as the inner frames are gone by now.
        qDebug().noquote()
            << QStringLiteral("asT<%1> %2%3").arg(typeName, QString::fromUtf8(e.what()), e.trace());
        return std::nullopt;
    } catch (const std::exception &e) {
        // Other exceptions carry no trace, so this one shows just the frames still open around
        // this call.
        qDebug().noquote()
            << QStringLiteral("asT<%1> %2%3").arg(typeName, QString::fromUtf8(e.what()), traceText());
        return std::nullopt;
    }
}
