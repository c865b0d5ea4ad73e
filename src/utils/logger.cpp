#include "utils/logger.h"

#include <QDateTime>
#include <cstdio>

// Placeholder layout until the full console lands: one line per record.
void ConsoleBuffer::write(const QString &text) { lines[current] += text; column = int(lines[current].size()); }
void ConsoleBuffer::newLine()
{
    lines.append(QString());
    current = int(lines.size()) - 1;
    column = 0;
}
void ConsoleBuffer::moveTo(int target) { column = target; }
QString ConsoleBuffer::output(const QString &prefix) const { return lines.join(u'\n') + prefix; }
int ConsoleBuffer::displayWidth(const QString &line) { return int(line.size()); }

void Console::write(const Json &record)
{
    const QByteArray text = format(record, QDateTime::currentDateTime()).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

QString Console::format(const Json &record, const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + json::qs(json::dump(record["args"])) + u'\n';
}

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

void Logger::debug(Json args, std::source_location where) { log(LoggerLevel::Debug, std::move(args), where); }
void Logger::error(Json args, std::source_location where) { log(LoggerLevel::Error, std::move(args), where); }
void Logger::dump(const Json &value, std::source_location where)
{
    debug(Json::array({"Response:", "=", value}), where);
}

Json Logger::buildRecord(LoggerLevel level, Json args, const QList<LogFrame> &)
{
    return Json{{"tag", json::str(_tag)}, {"level", int(level)}, {"args", std::move(args)}, {"trace", Json::array()}};
}

Json Logger::flatten(const Json &value) { return value; }

void Logger::log(LoggerLevel level, Json args, const std::source_location &)
{
    if (_console)
        _console->write(buildRecord(level, std::move(args), {}));
}
