/*
 * Reads JSON leniently and converts it to and from QML values and display text. The readers answer
 * an unexpected shape with null, an empty text or nothing, and parse() turns the library's
 * exceptions into a false result. Conversions recurse through lists and maps; fromJSValue and
 * fromVariant also call each other, because a value of one kind can wrap the other. toJSValue
 * passes numbers as doubles, so fromJSValue relies on QmlId::fromNumber to get integers back.
 */
#include "utils/json.h"

#include "utils/json_failure.h"
#include "utils/qml_id.h"

#include <QDateTime>
#include <QJSEngine>
#include <QJSValueIterator>
#include <cmath>

namespace json {

QString text(const Json &value)
{
    return value.is_string() ? qs(value.get<std::string>()) : QString();
}

bool has(const Json &value, const char *key)
{
    return value.is_object() && value.contains(key);
}

namespace {
// One shared null lets member() and element() return a reference even when there is nothing to
// refer to.
const Json &nullJson()
{
    static const Json none;
    return none;
}

} // namespace

const Json &member(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullJson();
    // A found member is a reference into `map`, so it must not be used after the map is changed or
    // destroyed.
    const auto it = map.find(key);
    return it == map.end() ? nullJson() : *it;
}

const Json &element(const Json &list, size_t i)
{
    // The index is checked first because operator[] on a const list does no bounds check of its
    // own.
    return list.is_array() && i < list.size() ? list[i] : nullJson();
}

std::optional<qint64> integer(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned())
        return qint64(value.get<quint64>());
    if (value.is_number_float()) {
        return QmlId::fromNumber(value.get<double>());
    }
    if (value.is_string()) {
        bool ok = false;
        // The whole text must be a base 10 number that fits 64 bits: "010" gives 10, while "4.2",
        // "0x10" and an overflowing number give nothing.
        const qint64 n = qs(value.get<std::string>()).toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<QString> textOrNumber(const Json &value)
{
    if (value.is_string())
        return qs(value.get<std::string>());
    if (value.is_number())
        return displayText(value);
    return std::nullopt;
}

QString shown(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return QString();
    return displayText(value);
}

bool isNumber(const Json &value, double n)
{
    // Compared as doubles, so 200 and 200.0 both equal 200.
    return value.is_number() && value.get<double>() == n;
}

bool isErrorMap(const Json &value)
{
    // The key alone decides: a map whose errno is null is still an error map, and errorNumber
    // gives 0 for it.
    return has(value, "errno");
}

double errorNumber(const Json &value)
{
    // The first test also guards the lookup, since operator[] on a const object requires the key
    // to exist.
    if (!isErrorMap(value) || !value["errno"].is_number())
        return 0;
    return value["errno"].get<double>();
}

std::string dump(const Json &value)
{
    // Bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw instead.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool parse(const QByteArray &text, Json &out, QString *error)
{
    try {
        // The assignment happens only after a successful parse, so on failure `out` keeps its
        // earlier value.
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::exception &e) {
        if (error)
            *error = QString::fromStdString(failureText(e));
        return false;
    }
}

QVariant toVariant(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        // A nullptr variant arrives in QML as null; an invalid variant, as returned for binary
        // data below, arrives as undefined.
        return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qint64>(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<qint64>(qint64(value.get<quint64>()));
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return qs(value.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(int(value.size()));
        for (const auto &e : value)
            list.append(toVariant(e));
        return list;
    }
    case Json::value_t::object: {
        // QVariantMap sorts by key, so the written order is lost on this route; toJSValue adds the
        // properties in their original order.
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(qs(it.key()), toVariant(it.value()));
        return map;
    }
    case Json::value_t::binary:
        break;
    }
    return {};
}

QJSValue toJSValue(QJSEngine *engine, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
        return QJSValue(QJSValue::NullValue);
    case Json::value_t::boolean:
        return QJSValue(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // JavaScript numbers are doubles, so integers are exact only up to 2^53.
        return QJSValue(value.get<double>());
    case Json::value_t::string:
        return QJSValue(qs(value.get<std::string>()));
    case Json::value_t::array: {
        // Only lists and maps need the engine; the plain values above are built without it.
        QJSValue array = engine->newArray(uint(value.size()));
        quint32 i = 0;
        for (const auto &e : value)
            array.setProperty(i++, toJSValue(engine, e));
        return array;
    }
    case Json::value_t::object: {
        QJSValue object = engine->newObject();
        for (auto it = value.begin(); it != value.end(); ++it)
            object.setProperty(qs(it.key()), toJSValue(engine, it.value()));
        return object;
    }
    }
    return {};
}

static Json fromNumber(double d)
{
    // QML has one number type; a whole number that came from QML is an integer here.
    if (const auto whole = QmlId::fromNumber(d))
        return Json(*whole);
    return Json(d);
}

Json fromJSValue(const QJSValue &value)
{
    // Undefined becomes null as well, so a hole in an array keeps its position as a null element.
    if (value.isUndefined() || value.isNull())
        return Json();
    if (value.isBool())
        return Json(value.toBool());
    if (value.isNumber())
        return fromNumber(value.toNumber());
    if (value.isString())
        return Json(str(value.toString()));
    // Arrays, dates and wrapped QObjects also count as objects, so these tests must come before
    // isObject(), or such values would be read property by property.
    if (value.isArray()) {
        Json array = Json::array();
        const quint32 n = value.property(QStringLiteral("length")).toUInt();
        for (quint32 i = 0; i < n; ++i)
            array.push_back(fromJSValue(value.property(i)));
        return array;
    }
    if (value.isDate())
        return Json(str(value.toDateTime().toString(Qt::ISODateWithMs)));
    if (value.isVariant() || value.isQObject())
        return fromVariant(value.toVariant());
    if (value.isObject()) {
        Json object = Json::object();
        QJSValueIterator it(value);
        while (it.hasNext()) {
            it.next();
            object[str(it.name())] = fromJSValue(it.value());
        }
        return object;
    }
    return Json();
}

Json fromVariant(const QVariant &value)
{
    // Catches the nullptr variant that toVariant makes for null, so null survives the trip in both
    // directions.
    if (!value.isValid() || value.isNull())
        return Json();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Json(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return Json(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Json(value.toDouble());
    case QMetaType::QString:
        return Json(str(value.toString()));
    case QMetaType::QVariantList:
    // toList() also converts a QStringList, so both kinds share this branch.
    case QMetaType::QStringList: {
        Json array = Json::array();
        for (const QVariant &e : value.toList())
            array.push_back(fromVariant(e));
        return array;
    }
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object[str(it.key())] = fromVariant(it.value());
        return object;
    }
    default:
        break;
    }
    // A variant wrapping a script value goes back through fromJSValue, which keeps its lists and
    // maps; the text fallback below would flatten them.
    if (value.canConvert<QJSValue>())
        return fromJSValue(value.value<QJSValue>());
    return Json(str(value.toString()));
}

static QString numberText(double d)
{
    // A decimal keeps its fractional part, as 2.0; the shortest text that reads back the same.
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString s = QString::number(d, 'g', 17);
    // Tries growing precision until the text reads back as the same double: 12.5 fails with one
    // and two digits and stops at three. 17 significant digits are enough for any finite double.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(d, 'g', precision);
        if (candidate.toDouble() == d) {
            s = candidate;
            break;
        }
    }
    // 2.0 comes out of the loop as 2 and gets its .0 here. Text with an exponent is left alone,
    // since a suffix after it would not be a number.
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E'))
        s += QStringLiteral(".0");
    return s;
}

QString displayText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return numberText(value.get<double>());
    case Json::value_t::string:
        return qs(value.get<std::string>());
    case Json::value_t::array: {
        QStringList parts;
        // Elements are formatted by the same function, so a text inside a list has no quotes, and
        // a comma within it looks like a separator. The result is for reading, not for parsing
        // back.
        for (const auto &e : value)
            parts.append(displayText(e));
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Json::value_t::object: {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts.append(qs(it.key()) + QStringLiteral(": ") + displayText(it.value()));
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    }
    return {};
}

} // namespace json
