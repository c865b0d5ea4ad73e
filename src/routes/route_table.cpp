/*
 * Maps route names to QML view types and checks a route's arguments before its page is made. The
 * navigator calls build, which finds the row, tests the arguments against the declared kinds and
 * collects the properties for the view; the navigator then reads the view type from the same row.
 * The small helpers decide whether a value fits and name types for the error text. Nothing here
 * changes after the table is first built.
 */
#include "routes/route_table.h"

using ArgType = RouteTable::ArgType;

// A row holds the route name, the view type and the arguments; the flag tells whether an argument
// is handed to the view. The subject of "breakthrough" has false: it must be a text, but the page
// doesn't receive it. Keys passed on become initial properties, so they must match property names
// of the view. Built on the first call and kept for the run, so pointers from find stay valid.
const QList<RouteTable::Route> &RouteTable::routes()
{
    static const QList<Route> table{
        {QStringLiteral("/"), QStringLiteral("EmptyPage"), {}},
        {QStringLiteral("login"), QStringLiteral("LoginPage"), {}},
        {QStringLiteral("index"), QStringLiteral("IndexPage"), {}},
        {QStringLiteral("list"),
         QStringLiteral("ListPage"),
         {{QStringLiteral("sectionId"), ArgType::Int, true},
          {QStringLiteral("subjectId"), ArgType::Int, true},
          {QStringLiteral("isShowInfo"), ArgType::Bool, true},
          {QStringLiteral("subject"), ArgType::Text, true}}},
        {QStringLiteral("lesson"),
         QStringLiteral("LessonPage"),
         {{QStringLiteral("lessonId"), ArgType::Int, true}}},
        {QStringLiteral("review"),
         QStringLiteral("ReviewBookPage"),
         {{QStringLiteral("textbookId"), ArgType::Int, true},
          {QStringLiteral("subject"), ArgType::Text, true},
          {QStringLiteral("lessonId"), ArgType::IntOrNone, true}}},
        {QStringLiteral("lessonWindows"),
         QStringLiteral("LessonWindowsPage"),
         {{QStringLiteral("lessonId"), ArgType::Int, true}}},
        {QStringLiteral("breakthrough"),
         QStringLiteral("BreakthroughPracticePage"),
         {{QStringLiteral("textbookId"), ArgType::Int, true},
          {QStringLiteral("subject"), ArgType::Text, false},
          {QStringLiteral("lessonsStatus"), ArgType::List, true}}},
        {QStringLiteral("breakthroughAnswer"),
         QStringLiteral("BreakthroughPracticeAnswerPage"),
         {{QStringLiteral("id"), ArgType::Int, true},
          {QStringLiteral("type"), ArgType::Int, true},
          {QStringLiteral("name"), ArgType::Text, true}}},
        {QStringLiteral("lessonNew"),
         QStringLiteral("LessonNewPage"),
         {{QStringLiteral("lessonId"), ArgType::Int, true}}},
        {QStringLiteral("lessonList"),
         QStringLiteral("LessonListPageNew"),
         {{QStringLiteral("lessonId"), ArgType::Int, true}}},
        {QStringLiteral("lessonPageNew"),
         QStringLiteral("LessonPageNew"),
         {{QStringLiteral("lessonId"), ArgType::Int, true},
          {QStringLiteral("lesson_name"), ArgType::Text, false},
          {QStringLiteral("subject"), ArgType::Text, false}}},
    };
    return table;
}

// The match is exact, including case: "lessonNew" is found, "lessonnew" gives null.
const RouteTable::Route *RouteTable::find(const QString &name)
{
    for (const Route &r : routes()) {
        if (r.name == name)
            return &r;
    }
    return nullptr;
}

// Used only for error text. There is no default case, so a compiler can warn when a new kind is
// not handled.
static const char *typeName(ArgType type)
{
    switch (type) {
    case ArgType::Int:
        return "int";
    case ArgType::IntOrNone:
        return "int?";
    case ArgType::Bool:
        return "bool";
    case ArgType::Text:
        return "String";
    case ArgType::List:
        return "List<dynamic>";
    }
    return "";
}

// Nothing is converted: for Int, 3 passes while 3.0 and "3" are refused. A new kind needs a case
// here too, or its values are refused by the final return.
static bool matches(const Json &value, ArgType type)
{
    switch (type) {
    case ArgType::Int:
        return value.is_number_integer();
    case ArgType::IntOrNone:
        return value.is_null() || value.is_number_integer();
    case ArgType::Bool:
        return value.is_boolean();
    case ArgType::Text:
        return value.is_string();
    case ArgType::List:
        return value.is_array();
    }
    return false;
}

// Signed and unsigned integers share one name, as matches accepts both for Int.
static QString valueTypeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("Null");
    case Json::value_t::boolean:
        return QStringLiteral("bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("int");
    case Json::value_t::number_float:
        return QStringLiteral("double");
    case Json::value_t::string:
        return QStringLiteral("String");
    case Json::value_t::array:
        return QStringLiteral("List<dynamic>");
    case Json::value_t::object:
        return QStringLiteral("Map<String, dynamic>");
    default:
        return QStringLiteral("unknown");
    }
}

// Both output pointers may be null. The properties are written only on success, so a refused route
// leaves the caller's map untouched; the error is written only on failure.
bool RouteTable::build(const QString &name, const Json &arguments, QVariantMap *properties, QString *error)
{
    const Route *route = find(name);
    if (!route) {
        if (error)
            *error = QStringLiteral("Could not find a generator for route \"%1\"").arg(name);
        return false;
    }
    QVariantMap props;
    // A route that declares no arguments skips the checks and ignores whatever it was given. One
    // that declares some needs an object, so pushing "lesson" without arguments fails here with
    // type 'Null'.
    if (!route->args.isEmpty()) {
        if (!arguments.is_object()) {
            if (error)
                *error = QStringLiteral(
                             "type '%1' is not a subtype of type 'Map<dynamic, dynamic>' (route \"%2\")")
                             .arg(valueTypeName(arguments), name);
            return false;
        }
        // Stops at the first argument that doesn't fit, in table order. Keys the table doesn't
        // list are neither refused nor passed on.
        for (const Arg &arg : route->args) {
            const std::string key = json::str(arg.key);
            // The contains test is required, as reading a missing key from a const object is
            // undefined. A missing key counts as null: "review" may omit lessonId, while omitting
            // textbookId is refused.
            const Json value = arguments.contains(key) ? arguments[key] : Json();
            // For "lesson" with lessonId "5", the value is a string where Int is declared, so the
            // text reads: type 'String' is not a subtype of type 'int' of "lessonId" (route
            // "lesson").
            if (!matches(value, arg.type)) {
                if (error)
                    *error =
                        QStringLiteral("type '%1' is not a subtype of type '%2' of \"%3\" (route \"%4\")")
                            .arg(valueTypeName(value), QString::fromLatin1(typeName(arg.type)), arg.key,
                                 name);
                return false;
            }
            if (arg.passedOn)
                props.insert(arg.key, json::toVariant(value));
        }
    }
    if (properties)
        *properties = props;
    return true;
}
