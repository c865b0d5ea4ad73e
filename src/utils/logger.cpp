#include "utils/logger.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

namespace {

struct LevelStyle
{
    const char *name;
    const char *letter;
    const char *colour;
};

constexpr LevelStyle kLevels[] = {
    {"verbose", "V", "48;192;224"},  {"debug", "D", "255;255;255"}, {"info", "I", "160;255;112"},
    {"warning", "W", "255;255;112"}, {"error", "E", "255;112;112"},
};

const LevelStyle &styleOf(int level)
{
    return kLevels[level >= 0 && level <= 4 ? level : 1];
}

// Records never come malformed from Logger, but the layout reads them defensively so no
// value can make it throw (a missing key in a const Json is undefined behaviour).
const Json &member(const Json &map, const char *key)
{
    static const Json none;
    if (!map.is_object())
        return none;
    const auto it = map.find(key);
    return it == map.end() ? none : *it;
}

QString textOf(const Json &map, const char *key)
{
    const Json &value = member(map, key);
    return value.is_null() ? QString() : json::displayText(value);
}

int charWidth(char32_t c)
{
    return c >= 0x4E00 && c <= 0x9FFF ? 2 : 1;
}

// The repository root as this file was compiled, so frames name files from the root on.
QString sourcePath(const char *file)
{
    static const QString root = [] {
        const QString own = QString::fromUtf8(std::source_location::current().file_name());
        const QString tail = QStringLiteral("src/utils/logger.cpp");
        return own.endsWith(tail) ? own.left(own.size() - tail.size()) : QString();
    }();
    QString path = QString::fromUtf8(file);
    if (!root.isEmpty() && path.startsWith(root))
        path.remove(0, root.size());
    // A compiler cache may name files relative to the folder each target is built in, which
    // lies inside the repository: its leading steps up lead to the root.
    while (path.startsWith(QLatin1String("../")) || path.startsWith(QLatin1String("./")))
        path.remove(0, path.indexOf(u'/') + 1);
    // A frame line's file holds no white space.
    return path.replace(u' ', QStringLiteral("%20"));
}

// Only this file itself: "tst_logger.cpp" and the like are callers like any other.
bool isLoggerFile(const QString &file)
{
    return file == u"logger.cpp" || file.endsWith(u"/logger.cpp") || file.endsWith(u"\\logger.cpp");
}

QString frameLine(qsizetype number, const QString &function, const QString &file, quint64 line,
                  quint64 column)
{
    return QStringLiteral("#%1 %2 (%3:%4:%5)").arg(number).arg(function, file).arg(line).arg(column);
}

// The function holding a return address, demangled, and the module it lies in. An address
// outside every named symbol (a static function, a stripped module) is given as its offset
// in the module, for addr2line.
QString symbolAt(void *returnAddress, QString *module)
{
    const auto pc = reinterpret_cast<uintptr_t>(returnAddress) - 1; // inside the call
    Dl_info info{};
    void *entry = nullptr;
    if (!dladdr1(reinterpret_cast<void *>(pc), &info, &entry, RTLD_DL_SYMENT)) {
        *module = QStringLiteral("??");
        return QStringLiteral("0x") + QString::number(pc, 16);
    }
    const char *path = info.dli_fname && *info.dli_fname ? info.dli_fname : program_invocation_name;
    const char *slash = std::strrchr(path, '/');
    *module = QString::fromUtf8(slash ? slash + 1 : path).replace(u' ', QStringLiteral("%20"));
    const auto *symbol = static_cast<const ElfW(Sym) *>(entry);
    const auto start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    if (!info.dli_sname || !symbol || !start || pc >= start + symbol->st_size)
        return QStringLiteral("+0x") + QString::number(pc - reinterpret_cast<uintptr_t>(info.dli_fbase), 16);
    int status = 0;
    char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : info.dli_sname);
    std::free(demangled);
    return name;
}

// Index of the bracket closing the group opened at `open`.
qsizetype closingBracket(const QString &text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'(' || c == u'<' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u'>' || c == u']' || c == u'}') && --depth == 0)
            return i;
    }
    return text.size() - 1;
}

} // namespace

QString toString(LoggerLevel level)
{
    return QStringLiteral("LoggerLevel.") + QLatin1String(styleOf(int(level)).name);
}

// ---- ConsoleBuffer ----

void ConsoleBuffer::write(const QString &text)
{
    const QStringList pieces = text.split(u'\n');
    lines[current] += pieces.first();
    for (qsizetype i = 1; i < pieces.size(); ++i)
        lines.insert(++current, pieces[i]);
    column = int(lines[current].size());
}

void ConsoleBuffer::newLine()
{
    lines.append(QString());
    current = int(lines.size()) - 1;
    column = 0;
}

void ConsoleBuffer::moveTo(int target)
{
    QString &line = lines[current];
    int width = displayWidth(line);
    if (width < target) {
        line += QString(target - width + 1, u' ');
    } else {
        // Whole characters only: a surrogate pair goes as one.
        while (width > target && !line.isEmpty()) {
            const qsizetype last = line.size() - 1;
            const bool pair = last > 0 && line[last].isLowSurrogate() && line[last - 1].isHighSurrogate();
            const char32_t c =
                pair ? QChar::surrogateToUcs4(line[last - 1], line[last]) : line[last].unicode();
            line.chop(pair ? 2 : 1);
            width -= charWidth(c);
        }
    }
    column = target;
}

QString ConsoleBuffer::output(const QString &prefix) const
{
    return lines.join(u'\n' + prefix);
}

int ConsoleBuffer::displayWidth(QStringView line)
{
    int width = 0;
    for (const char32_t c : line.toUcs4())
        width += charWidth(c);
    return width;
}

// ---- Console ----

void Console::write(const Json &record)
{
    const QByteArray text = format(record, QDateTime::currentDateTime()).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

QString Console::format(const Json &record, const QDateTime &now)
{
    const Json &levelValue = member(record, "level");
    const int level = levelValue.is_number_integer() ? levelValue.get<int>() : int(LoggerLevel::Debug);
    const LevelStyle &style = styleOf(level);
    const Json &trace = member(record, "trace");
    const Json &args = member(record, "args");
    const Json first = trace.is_array() && !trace.empty() ? trace.front() : Logger::markerFrame();

    ConsoleBuffer buffer;
    buffer.write(QLatin1String(style.letter) + u' ' + textOf(first, "file") + QStringLiteral("[行") +
                 textOf(first, "line") + QStringLiteral("] ") + textOf(first, "class") + u'.' +
                 textOf(first, "function"));
    buffer.newLine();

    const auto writeArgument = [&buffer](const Json &arg) {
        if (buffer.column > 0)
            buffer.write(QStringLiteral(" "));
        _write(buffer, QString(), arg, 0);
    };
    if (args.is_array())
        for (const Json &arg : args)
            writeArgument(arg);
    else if (!args.is_null())
        writeArgument(args);

    if (level == int(LoggerLevel::Error) && trace.is_array()) {
        buffer.newLine();
        buffer.write(QStringLiteral("Call stack:"));
        buffer.newLine();
        int number = 1;
        for (const Json &frame : trace) {
            buffer.write(QStringLiteral("   #") + QString::number(number++) + u' ' + textOf(frame, "class") +
                         u'.' + textOf(frame, "function"));
            buffer.moveTo(60);
            buffer.write(QStringLiteral("@ ") + textOf(frame, "file") + QStringLiteral("[行") +
                         textOf(frame, "line") + u']');
            buffer.newLine();
        }
    }

    const QString colour = QStringLiteral("\x1b[38;2;") + QLatin1String(style.colour) + u'm';
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + colour + u' ' +
           buffer.output(colour + QString(24, u' ')) + QStringLiteral("\x1b[0m\n");
}

void Console::_write(ConsoleBuffer &buffer, const QString &key, const Json &value, int indent)
{
    const QString pad(indent * 4, u' ');
    const QString prefix = key.isEmpty() ? QString() : key + QStringLiteral(" = ");
    if (!value.is_object()) {
        buffer.write(pad + prefix + json::displayText(value));
        return;
    }
    const Json &meta = member(value, ".meta");
    const QString name = textOf(meta, ".name");
    const bool array = textOf(meta, ".type") == u"array";
    buffer.write(pad + prefix + name + (array ? QStringLiteral(" [") : QStringLiteral(" {")));
    const bool isRef = meta.is_object() && meta.contains(".ref");
    const QString tail =
        isRef ? QStringLiteral("**REF** ") + textOf(meta, ".ref") : name + u' ' + textOf(meta, ".id");
    if (buffer.column > 99)
        buffer.write(QStringLiteral(" "));
    else
        buffer.moveTo(100);
    buffer.write(tail);
    buffer.newLine();
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == ".meta")
            continue;
        _write(buffer, json::qs(it.key()), it.value(), indent + 1);
        buffer.newLine();
    }
    buffer.write(pad + (array ? u']' : u'}'));
}

// ---- Logger ----

Logger::Logger() : _tag(QStringLiteral("kalvo"))
{
    static Console console;
    _console = &console;
}

Logger &Logger::instance()
{
    static Logger logger;
    return logger;
}

void Logger::debug(Json args, std::source_location where)
{
    _log(LoggerLevel::Debug, std::move(args), where);
}
void Logger::error(Json args, std::source_location where)
{
    _log(LoggerLevel::Error, std::move(args), where);
}
void Logger::dump(Json value, std::source_location where)
{
    debug(Json::array({"Response:", "=", std::move(value)}), where);
}

void Logger::_log(LoggerLevel level, Json args, const std::source_location &where)
{
    if (!_console)
        return;
    _console->write(makeRecord(_tag, level, std::move(args), _stackText(level, where), _nextId));
}

Json Logger::makeRecord(const QString &tag, LoggerLevel level, Json args, const QString &stackText,
                        quint64 &nextId)
{
    Json trace = frames(stackText);
    if (level != LoggerLevel::Error && trace.size() > 1)
        trace.erase(trace.begin() + 1, trace.end());
    if (!args.is_array()) {
        Json list = Json::array();
        list.push_back(std::move(args));
        args = std::move(list);
    }
    for (Json &arg : args)
        arg = _flattern(arg, 0, nextId);

    Json record = Json::object();
    record["tag"] = json::str(tag);
    record["level"] = int(level);
    record["args"] = std::move(args);
    record["trace"] = std::move(trace);
    return record;
}

Json Logger::markerFrame()
{
    Json frame = Json::object();
    frame["file"] = "...";
    frame["line"] = 0;
    frame["class"] = "";
    frame["function"] = ".....";
    return frame;
}

Json Logger::frames(const QString &stackText)
{
    static const QRegularExpression framePattern(QStringLiteral(R"(#[0-9]+\s+(.+) \((\S+):(\d+):(\d+)\))"));
    Json trace = Json::array();
    for (const QString &line : stackText.split(u'\n')) {
        const QRegularExpressionMatch match = framePattern.match(line);
        if (!match.hasMatch() || isLoggerFile(match.captured(2)))
            continue;
        const auto [className, function] = splitFunction(match.captured(1));
        Json frame = Json::object();
        frame["file"] = json::str(match.captured(2));
        frame["line"] = match.captured(3).toLongLong();
        frame["class"] = json::str(className);
        frame["function"] = json::str(function);
        trace.push_back(std::move(frame));
        if (trace.size() == 10) {
            trace.push_back(markerFrame());
            break;
        }
    }
    if (trace.empty())
        trace.push_back(markerFrame());
    return trace;
}

namespace {

// A name that stands whole at `i` of a function text: an anonymous namespace, a lambda, or a
// "{...}" group. Read into `current`, `i` past it; false, with nothing read, for none.
bool readWholeName(const QString &function, qsizetype &i, QString &current)
{
    const QChar c = function[i];
    if (c == u'(' && current.isEmpty() && function.mid(i).startsWith(u"(anonymous namespace)")) {
        current = QStringLiteral("{anonymous}");
        i += 21;
    } else if (c == u'<' && current.isEmpty() && function.mid(i).startsWith(u"<lambda")) {
        current = QStringLiteral("<lambda>");
        i = closingBracket(function, i) + 1;
    } else if (c == u'{') {
        const qsizetype end = closingBracket(function, i);
        current = function.mid(i, end - i + 1);
        if (current.startsWith(u"{lambda"))
            current = QStringLiteral("<lambda>");
        i = end + 1;
    } else {
        return false;
    }
    return true;
}

// A space at the top level: inside an operator's name ("operator new") it stays; otherwise what
// came before was the return type or a specifier, and goes.
void readSpace(QString &current, QStringList &parts)
{
    if (current == u"operator") {
        current += u' ';
        return;
    }
    parts.clear();
    current.clear();
}

// One character of a name at `i`; once the name reads "operator", the operator's symbols too.
void readNameCharacter(const QString &function, qsizetype &i, QString &current)
{
    current += function[i++];
    if (current != u"operator" || i >= function.size())
        return;
    if (function.mid(i, 2) == u"()") {
        current += QStringLiteral("()");
        i += 2;
        return;
    }
    static const QString symbols = QStringLiteral("+-*/%^&|~!=<>,[]");
    while (i < function.size() && symbols.contains(function[i]))
        current += function[i++];
}

// The "::"-separated scopes of a function text's top level: return types, parameter lists,
// template arguments, qualifiers and "[clone ...]" fall away.
QStringList scopesOf(const QString &function)
{
    QStringList parts;
    QString current;
    bool afterParameters = false; // words after a parameter list are qualifiers ("const")
    const qsizetype n = function.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = function[i];
        if (readWholeName(function, i, current))
            continue;
        if (c == u'(' || c == u'<' || c == u'[') {
            if (c == u'(' && !current.isEmpty())
                afterParameters = true;
            i = closingBracket(function, i) + 1;
        } else if (c == u':' && i + 1 < n && function[i + 1] == u':') {
            if (!current.isEmpty())
                parts.append(current);
            current.clear();
            afterParameters = false;
            i += 2;
        } else if (afterParameters) {
            ++i;
        } else if (c == u' ') {
            readSpace(current, parts);
            ++i;
        } else {
            readNameCharacter(function, i, current);
        }
    }
    if (!current.isEmpty())
        parts.append(current);
    return parts;
}

// The scopes that name something: a lambda stands for the function it was written in, and
// anonymous namespaces are no class.
QStringList namedScopes(const QStringList &parts)
{
    QStringList names;
    bool afterLambda = false;
    for (const QString &part : parts) {
        if (part == u"<lambda>") {
            afterLambda = true;
        } else if (part == u"operator()" && afterLambda) {
        } else if (part != u"{anonymous}") {
            names.append(part.trimmed());
            afterLambda = false;
        }
    }
    return names;
}

} // namespace

std::pair<QString, QString> Logger::splitFunction(const QString &function)
{
    const QStringList names = namedScopes(scopesOf(function));
    if (names.isEmpty())
        return {QStringLiteral("{}"), function.trimmed()};
    if (names.size() == 1)
        return {QStringLiteral("{}"), names.first()};
    return {names[names.size() - 2], names.last()};
}

Json Logger::_flattern(const Json &value, int depth, quint64 &nextId)
{
    if (value.is_string())
        return value;
    if (!value.is_object() && !value.is_array())
        return json::str(json::displayText(value));
    if (depth > 6)
        return "**MAX NESTING**";

    // Values are copies: no container can hold itself or be met twice, so no ".ref" arises.
    const char *type = value.is_object() ? "object" : "array";
    Json meta = Json::object();
    meta[".type"] = type;
    meta[".name"] = type;
    meta[".id"] = "#" + std::to_string(nextId++);
    Json flat = Json::object();
    flat[".meta"] = std::move(meta);
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == ".meta")
                continue; // would replace the description the layout reads; it is never printed
            flat[it.key()] = _flattern(it.value(), depth + 1, nextId);
        }
    } else {
        std::size_t index = 0;
        for (const Json &element : value)
            flat[std::to_string(index++)] = _flattern(element, depth + 1, nextId);
    }
    return flat;
}

QString Logger::_stackText(LoggerLevel level, const std::source_location &where)
{
    const QString callerFunction = QString::fromUtf8(where.function_name());
    QStringList lines{
        frameLine(0, callerFunction, sourcePath(where.file_name()), where.line(), where.column())};
    if (level != LoggerLevel::Error)
        return lines.first();

    // The frames below the caller come from the return addresses; they carry their module in
    // place of a file and no line.
    void *addresses[40];
    const int count = ::backtrace(addresses, 40);
    QList<std::pair<QString, QString>> found; // function, module
    for (int i = 0; i < count; ++i) {
        QString module;
        QString function = symbolAt(addresses[i], &module);
        found.append({std::move(function), std::move(module)});
    }
    // Past the logger's own frames and whatever ran above them (a sanitizer's hook on backtrace);
    // from the top when none is named.
    const auto isLogger = [&found](qsizetype i) { return splitFunction(found[i].first).first == u"Logger"; };
    qsizetype start = 0;
    while (start < found.size() && !isLogger(start))
        ++start;
    if (start == found.size())
        start = 0;
    while (start < found.size() && isLogger(start))
        ++start;
    // The caller itself is given already, with its line.
    if (start < found.size() && splitFunction(found[start].first) == splitFunction(callerFunction))
        ++start;
    for (qsizetype i = start; i < found.size() && lines.size() < 10; ++i)
        lines.append(frameLine(lines.size(), found[i].first, found[i].second, 0, 0));
    return lines.join(u'\n');
}
