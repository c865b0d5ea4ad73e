#pragma once

#include "utils/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <source_location>
#include <utility>

// Levels by index: each selects a letter and a colour of the record.
enum class LoggerLevel { Verbose = 0, Debug = 1, Info = 2, Warning = 3, Error = 4 };

// "LoggerLevel." followed by the level's name.
QString toString(LoggerLevel level);

// The lines of one record under construction; columns count from 0 at the start of a line.
class ConsoleBuffer
{
public:
    QStringList lines{QString()};
    int current = 0;
    int column = 0;

    // Appends to the current line; each line feed opens a new line after it.
    void write(const QString &text);
    void newLine();
    // Pads the current line so the next text starts one column past `target`, or trims a
    // line already that wide down to it.
    void moveTo(int target);
    // The lines, each line feed followed by `prefix`.
    QString output(const QString &prefix) const;

    // Display width: characters from U+4E00 to U+9FFF count 2, every other character 1.
    static int displayWidth(QStringView line);
};

// Lays a record out and writes it to standard output.
class Console
{
public:
    virtual ~Console() = default;
    // `record`: {"tag", "level", "args", "trace"} as Logger builds it.
    virtual void write(const Json &record);
    // The whole text written for one record at the given local time.
    static QString format(const Json &record, const QDateTime &now);

private:
    static void _write(ConsoleBuffer &buffer, const QString &key, const Json &value, int indent);
};

// Structured diagnostic records of the service client: level, caller frames and flattened
// arguments, handed to a console.
class Logger
{
public:
    static Logger &instance();

    void debug(Json args, std::source_location where = std::source_location::current());
    void error(Json args, std::source_location where = std::source_location::current());
    void dump(Json value, std::source_location where = std::source_location::current());
    void setLevel() { _level = LoggerLevel::Debug; }
    LoggerLevel level() const { return _level; }
    QString tag() const { return _tag; }

    // Records are written only while a console is set; tests put their own in.
    void setConsole(Console *console) { _console = console; }
    Console *console() const { return _console; }

    // The pure steps of a record, for tests to feed with their own stack text and numbering.
    // `stackText`: one frame per line, "#<n> <function> (<file>:<line>:<column>)".
    static Json makeRecord(const QString &tag, LoggerLevel level, Json args, const QString &stackText,
                           quint64 &nextId);
    // At most 10 frames then the marker frame; the marker alone when no line is a frame.
    static Json frames(const QString &stackText);
    static Json markerFrame();
    // "Class::function" out of a compiler's or demangler's function text; class "{}" for a
    // free function.
    static std::pair<QString, QString> splitFunction(const QString &function);
    // One argument's flattened form; containers are numbered from `nextId` on.
    static Json flatten(const Json &value, quint64 &nextId) { return _flattern(value, 0, nextId); }

private:
    Logger();
    void _log(LoggerLevel level, Json args, const std::source_location &where);
    static Json _flattern(const Json &value, int depth, quint64 &nextId);
    // The caller's frame, and for the error level the frames below it.
    static QString _stackText(LoggerLevel level, const std::source_location &where);

    QString _tag;
    LoggerLevel _level = LoggerLevel::Debug;
    Console *_console = nullptr;
    quint64 _nextId = 1;
};
