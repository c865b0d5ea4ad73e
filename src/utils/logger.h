#pragma once

#include "utils/json.h"

#include <QString>
#include <source_location>

// Levels by index: each selects a letter and a colour of the record.
enum class LoggerLevel { Verbose = 0, Debug = 1, Info = 2, Warning = 3, Error = 4 };

// One frame of a record's call stack.
struct LogFrame
{
    QString file;
    int line = 0;
    QString className;
    QString function;
};

// Lays out the lines of one record; columns count from 0 at the start of a line.
class ConsoleBuffer
{
public:
    QStringList lines{QString()};
    int current = 0;
    int column = 0;

    void write(const QString &text);
    void newLine();
    void moveTo(int target);
    QString output(const QString &prefix) const;

    // Display width: characters from U+4E00 to U+9FFF count 2, every other character 1.
    static int displayWidth(const QString &line);
};

// Writes records to standard output as coloured, timestamped, indented text.
class Console
{
public:
    virtual ~Console() = default;
    // `record`: {"tag", "level", "args", "trace"}.
    virtual void write(const Json &record);
    // The whole text written for one record at the given local time.
    static QString format(const Json &record, const QDateTime &now);
};

class Logger
{
public:
    Logger();
    static Logger &instance();

    void debug(Json args, std::source_location where = std::source_location::current());
    void error(Json args, std::source_location where = std::source_location::current());
    void dump(const Json &value, std::source_location where = std::source_location::current());
    void setLevel() { _level = LoggerLevel::Debug; }

    // Tests replace the console; nullptr stops all output.
    void setConsole(Console *console) { _console = console; }
    Console *console() const { return _console; }

    // Record building, exposed for tests: the record for these arguments and frames.
    Json buildRecord(LoggerLevel level, Json args, const QList<LogFrame> &frames);
    static Json flatten(const Json &value);

    QString tag() const { return _tag; }

private:
    void log(LoggerLevel level, Json args, const std::source_location &where);

    QString _tag;
    LoggerLevel _level = LoggerLevel::Debug;
    Console *_console = nullptr;
};
