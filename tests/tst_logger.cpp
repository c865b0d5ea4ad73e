/*
 * Checks what a log record holds and how a console prints it. The cases that build a record or
 * print one call the static steps directly, with stack text written by hand, a fixed time and a
 * chosen first id, so the outcome can be compared letter by letter. The buffer cases look at line
 * splitting and column counting alone. The last case goes through the shared logger instance with
 * real stacks: it swaps the console for a recording one and back, then sends standard output to a
 * temporary file for a while.
 */
#include "tests/support/test_env.h"
#include "utils/logger.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kWhite = QStringLiteral("\x1b[38;2;255;255;255m");
const QString kRed = QStringLiteral("\x1b[38;2;255;112;112m");
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 2, 45));

// The text of one record: the time, the colour, the lines with continuation prefixes, reset.
QString recordText(const QString &colour, const QStringList &lines)
{
    // Continuation lines repeat the colour and 24 spaces: the time takes 23 characters and the
    // space after it one, so all lines of a record begin in the same column. The colour codes take
    // no width on a terminal.
    return QStringLiteral("2024-03-05 09:07:02.045") + colour + u' ' +
           lines.join(u'\n' + colour + QString(24, u' ')) + QStringLiteral("\x1b[0m\n");
}

// Compared as text: the JSON type converts to too many of the types QCOMPARE knows.
QString js(const Json &value)
{
    return QString::fromStdString(value.dump());
}

QString spaces(int n)
{
    return QString(n, u' ');
}

// Keeps what the logger hands over instead of printing it.
class RecordingConsole : public Console
{
public:
    void write(const Json &record) override { records.push_back(record); }
    std::vector<Json> records;
};

int freeFunctionLine = 0;
void logFromFreeFunction()
{
    // The line of the logging call just below, so the two statements have to stay next to each
    // other.
    freeFunctionLine = __LINE__ + 1;
    Logger::instance().debug(Json::array({"free", Json::object()}));
}

} // namespace

// Named in the program's symbols and kept a real call each time, so the stack shows every level.
int failNestedLine = 0;
// Calls itself until depth is 1 and logs there: failNested(3) goes 3, 2, 1 and leaves three frames
// of this function on the stack, of which only the innermost logs.
[[gnu::noipa]] void failNested(int depth)
{
    if (depth > 1) {
        failNested(depth - 1);
    } else {
        failNestedLine = __LINE__ + 1;
        Logger::instance().error(Json::array({"nested"}));
    }
    // Work left to do after the call keeps the recursive call from being the last action, which
    // could otherwise be turned into a jump and take a level off the stack.
    asm volatile("" ::: "memory");
}

namespace {

Json frame(const char *file, int line, const char *cls, const char *function)
{
    return Json{{"file", file}, {"line", line}, {"class", cls}, {"function", function}};
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void debugRecordPadsMapsToColumn100();
    void eighthNestedListIsCut();
    void errorRecordListsTenFramesAndMarker();
    void frameLines_data();
    void frameLines();
    void flattenedForms();
    void moveTo_data();
    void moveTo();
    void writeSplitsAtLineFeeds();
    void callsThroughTheLogger();
};

// The one map takes id 7 and moves the counter to 8. Its opening line is 74 characters long, so 27
// spaces put the tail at index 101. The map's values follow at one indent of four.
void TestLogger::debugRecordPadsMapsToColumn100()
{
    Json params = Json::object();
    params["phone"] = "13800000000";
    params["device_uuid"] = "3f2a";
    params["grade"] = 8;
    params["score"] = 2.0;
    params["remember"] = true;
    params["note"] = nullptr;
    quint64 nextId = 7;
    const Json record = Logger::makeRecord(QStringLiteral("kalvo"), LoggerLevel::Debug,
                                           Json::array({"endPoint:", "http://127.0.0.1:17811/vorelia/f.php",
                                                        "func:", "login", "param:", params}),
                                           QStringLiteral("#0 Agent::asyncCall(const QString&, const Json&, "
                                                          "QObject*, Callback) (src/utils/agent.cpp:134:30)"),
                                           nextId);
    QCOMPARE(nextId, quint64(8));
    QCOMPARE(js(record["level"]), js(Json(1)));
    QCOMPARE(js(record["tag"]), js(Json("kalvo")));

    const QString padded =
        QStringLiteral("endPoint: http://127.0.0.1:17811/vorelia/f.php func: login param: object {") +
        spaces(27) + QStringLiteral("object #7");
    QCOMPARE(padded.indexOf(QStringLiteral("object #7")), 101);
    QCOMPARE(Console::format(record, kNow),
             recordText(kWhite, {
                                    QStringLiteral("D src/utils/agent.cpp[行134] Agent.asyncCall"),
                                    padded,
                                    QStringLiteral("    phone = 13800000000"),
                                    QStringLiteral("    device_uuid = 3f2a"),
                                    QStringLiteral("    grade = 8"),
                                    QStringLiteral("    score = 2.0"),
                                    QStringLiteral("    remember = true"),
                                    QStringLiteral("    note = null"),
                                    QStringLiteral("}"),
                                }));

    // A line already at column 100 gets one space before the tail.
    Json longKey = Json::object();
    // Four spaces of indent, 86 letters and the ten characters of " = array [" make exactly 100.
    // The outer map has taken id 1, so the list gets 2.
    longKey[std::string(86, 'k')] = Json::array();
    nextId = 1;
    const QString text = Console::format(
        Logger::makeRecord(QString(), LoggerLevel::Debug, Json::array({longKey}), QString(), nextId), kNow);
    QVERIFY2(text.contains(u'\n' + kWhite + spaces(24) + spaces(4) + QString(86, u'k') +
                           QStringLiteral(" = array [ array #2\n")),
             qPrintable(text));
}

// Seven wraps around an empty list give eight levels. The first seven are printed with ids 1 to 7,
// outermost first, and the eighth is replaced by the marker at indent 28.
void TestLogger::eighthNestedListIsCut()
{
    Json nested = Json::array();
    for (int i = 1; i < 8; ++i)
        nested = Json::array({nested});
    quint64 nextId = 1;
    const Json record = Logger::makeRecord(QString(), LoggerLevel::Debug, Json::array({nested}),
                                           QStringLiteral("#0 Foo::bar() (src/foo.cpp:12:3)"), nextId);

    QStringList lines{QStringLiteral("D src/foo.cpp[行12] Foo.bar")};
    for (int depth = 0; depth < 7; ++depth) {
        const QString head =
            spaces(4 * depth) + (depth ? QStringLiteral("0 = ") : QString()) + QStringLiteral("array [");
        lines.append(head + spaces(101 - int(head.size())) + QStringLiteral("array #%1").arg(depth + 1));
    }
    lines.append(spaces(28) + QStringLiteral("0 = **MAX NESTING**"));
    for (int depth = 6; depth >= 0; --depth)
        lines.append(spaces(4 * depth) + u']');
    QCOMPARE(Console::format(record, kNow), recordText(kWhite, lines));
}

void TestLogger::errorRecordListsTenFramesAndMarker()
{
    // The logger's own frames and lines that are no frames come first and are dropped.
    QStringList stack{
        QStringLiteral(
            "#0 Logger::_log(LoggerLevel, Json, const std::source_location&) (src/utils/logger.cpp:210:5)"),
        QStringLiteral("#1 Logger::error(Json, std::source_location) (src/utils/logger.cpp:199:80)"),
        QStringLiteral("not a frame")};
    for (int i = 1; i <= 15; ++i)
        stack.append(QStringLiteral("#%1 Lesson::step%2() (src/pages/lesson.cpp:%3:1)")
                         .arg(i + 1)
                         .arg(i)
                         .arg(100 + i));
    quint64 nextId = 1;
    const Json record =
        Logger::makeRecord(QString(), LoggerLevel::Error, Json::array({"Agent.asyncCall(", "boom", ")"}),
                           stack.join(u'\n'), nextId);
    QCOMPARE(record["trace"].size(), std::size_t(11));
    // Ten frames and then the marker that stands for the rest. Its empty class and its five dots
    // are joined by a dot when printed, which gives the six dots expected below.
    QCOMPARE(js(record["trace"][10]), js(frame("...", 0, "", ".....")));

    QStringList lines{QStringLiteral("E src/pages/lesson.cpp[行101] Lesson.step1"),
                      QStringLiteral("Agent.asyncCall( boom )"), QStringLiteral("Call stack:")};
    for (int i = 1; i <= 10; ++i) {
        const QString left = QStringLiteral("   #%1 Lesson.step%1").arg(i);
        lines.append(left + spaces(61 - int(left.size())) +
                     QStringLiteral("@ src/pages/lesson.cpp[行%1]").arg(100 + i));
    }
    lines.append(QStringLiteral("   #11 ......") + spaces(48) + QStringLiteral("@ ...[行0]"));
    lines.append(QString());
    QCOMPARE(Console::format(record, kNow), recordText(kRed, lines));

    // Any other level keeps the first frame only.
    nextId = 1;
    const Json debug =
        Logger::makeRecord(QString(), LoggerLevel::Debug, Json::array(), stack.join(u'\n'), nextId);
    QCOMPARE(js(debug["trace"]), js(Json::array({frame("src/pages/lesson.cpp", 101, "Lesson", "step1")})));
}

void TestLogger::frameLines_data()
{
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QString>("expected"); // JSON text of the trace

    QTest::newRow("member with return type")
        << "#0 Json Agent::readReply(QNetworkReply*, const QString&, bool) (src/utils/agent.cpp:201:9)"
        << R"([{"file":"src/utils/agent.cpp","line":201,"class":"Agent","function":"readReply"}])";
    QTest::newRow("lambda inside a member")
        << "#1 Agent::asyncCall(const QString&, const Json&, QObject*, Callback)::<lambda()> "
           "(src/utils/agent.cpp:142:13)"
        << R"([{"file":"src/utils/agent.cpp","line":142,"class":"Agent","function":"asyncCall"}])";
    // The parameter list holds brackets and a :: of its own, and the call operator of the lambda
    // follows it; the result still has to be the enclosing Agent::finish.
    QTest::newRow("demangled lambda") << "#2 Agent::finish(QNetworkReply*, QString const&, "
                                         "std::function<void (nlohmann::basic_json<> const&)> "
                                         "const&, bool)::{lambda()#1}::operator()() const (kalvo:0:0)"
                                      << R"([{"file":"kalvo","line":0,"class":"Agent","function":"finish"}])";
    QTest::newRow("cold clone")
        << "#3 QObject::event(QEvent*) [clone .cold] (libQt6Core.so.6:0:0)"
        << R"([{"file":"libQt6Core.so.6","line":0,"class":"QObject","function":"event"}])";
    QTest::newRow("free function") << "#4 void {anonymous}::helper(int) (src/x.cpp:9:2)"
                                   << R"([{"file":"src/x.cpp","line":9,"class":"{}","function":"helper"}])";
    QTest::newRow("bare name") << "#5  main (kalvo:0:0)"
                               << R"([{"file":"kalvo","line":0,"class":"{}","function":"main"}])";
    // The test's own path also ends in logger.cpp and its class in Logger, so a looser match on
    // either would drop this frame too.
    QTest::newRow("only the logger's own file is skipped")
        << "#0 Logger::debug(Json) (src/utils/logger.cpp:1:1)\n#1 TestLogger::run() "
           "(tests/tst_logger.cpp:5:1)"
        << R"([{"file":"tests/tst_logger.cpp","line":5,"class":"TestLogger","function":"run"}])";
    QTest::newRow("no frame gives the marker")
        << "garbage\n#x y (z:1:1)"
        << R"([{"file":"...","line":0,"class":"","function":"....."}])";
}

void TestLogger::frameLines()
{
    QFETCH(QString, stack);
    QFETCH(QString, expected);
    QCOMPARE(Logger::frames(stack).dump(), expected.toStdString());
}

void TestLogger::flattenedForms()
{
    Json map = Json::object();
    map["a"] = 1;
    map["b"] = 2.0;
    map["c"] = nullptr;
    map["d"] = true;
    map["e"] = Json::array({1, "two"});
    map["f"] = Json::object();
    // This key is the one the logger uses for its own data, so the map's value for it does not
    // appear in the result.
    map[".meta"] = "its own";
    quint64 nextId = 5;
    const Json flat = Logger::flatten(map, nextId);
    // Ids are given on the way down: 5 to the map, 6 to the list in e, 7 to the object in f. Plain
    // values use none.
    QCOMPARE(nextId, quint64(8));
    QCOMPARE(flat.dump(),
             std::string(
                 R"({".meta":{".type":"object",".name":"object",".id":"#5"},"a":"1","b":"2.0","c":"null",)"
                 R"("d":"true","e":{".meta":{".type":"array",".name":"array",".id":"#6"},"0":"1","1":"two"},)"
                 R"("f":{".meta":{".type":"object",".name":"object",".id":"#7"}}})"));
}

// Widths count in terminal columns, with each of the CJK characters here taking two. A line short
// of the target gets the missing columns and one space more: 21 letters and target 60 give 40
// spaces. A line at the target gets nothing, and a longer one is cut.
void TestLogger::moveTo_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("expected");

    const QString cjk30 = QString(30, QChar(0x4E2D));
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("short line") << QString(21, u'a') << 60 << QString(21, u'a') + spaces(40);
    QTest::newRow("30 CJK fit exactly") << cjk30 << 60 << cjk30;
    QTest::newRow("CJK one column short")
        << QString(29, QChar(0x9FFF)) + u'a' << 60 << QString(29, QChar(0x9FFF)) + u'a' + spaces(2);
    QTest::newRow("over-long line") << QString(70, u'a') << 60 << QString(60, u'a');
    // One letter and 30 wide characters take 61 columns. Half a character cannot be kept, so the
    // last goes whole and 59 columns remain.
    QTest::newRow("over-long CJK") << u'a' + cjk30 << 60 << u'a' + QString(29, QChar(0x4E2D));
    QTest::newRow("trimming keeps surrogate pairs whole")
        << QString(60, u'a') + emoji << 60 << QString(60, u'a');
}

void TestLogger::moveTo()
{
    QFETCH(QString, line);
    QFETCH(int, target);
    QFETCH(QString, expected);
    ConsoleBuffer buffer;
    buffer.write(line);
    buffer.moveTo(target);
    QCOMPARE(buffer.lines.last(), expected);
    QCOMPARE(buffer.column, target);
}

// Text without a line feed continues the last line, so ab and c become abc. The prefix comes after
// each line feed but not before the first line, and the empty line from newLine shows as a bare
// prefix.
void TestLogger::writeSplitsAtLineFeeds()
{
    ConsoleBuffer buffer;
    buffer.write(QStringLiteral("ab"));
    buffer.write(QStringLiteral("c\nde\nf"));
    QCOMPARE(buffer.lines, QStringList({QStringLiteral("abc"), QStringLiteral("de"), QStringLiteral("f")}));
    QCOMPARE(buffer.current, 2);
    QCOMPARE(buffer.column, 1);
    buffer.newLine();
    QCOMPARE(buffer.column, 0);
    QCOMPARE(buffer.output(QStringLiteral("> ")), QStringLiteral("abc\n> de\n> f\n> "));
}

// The logger instance is shared by the whole program and recording lives on this function's stack,
// so the console found at the start is put back before the function returns.
void TestLogger::callsThroughTheLogger()
{
    Logger &logger = Logger::instance();
    Console *standard = logger.console();
    RecordingConsole recording;
    logger.setConsole(&recording);

    logFromFreeFunction();
    const int dumpLine = __LINE__ + 1;
    logger.dump(Json::object({{"status", 200}}));
    // With no console the record is dropped: recording still has two records below, and the lost
    // one does not turn up when a console is set again.
    logger.setConsole(nullptr);
    logger.debug(Json::array({"dropped"}));
    logger.setConsole(standard);

    QCOMPARE(recording.records.size(), std::size_t(2));
    const Json &free = recording.records[0];
    QCOMPARE(js(free["trace"]),
             js(Json::array({frame("tests/tst_logger.cpp", freeFunctionLine, "{}", "logFromFreeFunction")})));
    QCOMPARE(js(free["args"][1][".meta"][".type"]), js(Json("object")));

    const Json &dump = recording.records[1];
    QCOMPARE(js(dump["args"][0]), js(Json("Response:")));
    QCOMPARE(js(dump["args"][1]), js(Json("=")));
    QCOMPARE(js(dump["args"][2]["status"]), js(Json("200")));
    QCOMPARE(
        js(dump["trace"]),
        js(Json::array({frame("tests/tst_logger.cpp", dumpLine, "TestLogger", "callsThroughTheLogger")})));

    // The error record goes on below the caller with the frames that called it, named, and
    // none of the logger's own.
    recording.records.clear();
    logger.setConsole(&recording);
    failNested(3);
    logger.setConsole(standard);
    QCOMPARE(recording.records.size(), std::size_t(1));
    QCOMPARE(js(recording.records[0]["level"]), js(4));
    const Json &trace = recording.records[0]["trace"];
    // Comes before the index reads below, which need four entries. Eleven is the limit of ten
    // frames and the marker; how many there are depends on what called the test.
    QVERIFY2(trace.size() >= 4 && trace.size() <= 11, trace.dump().c_str());
    QCOMPARE(js(trace[0]), js(frame("tests/tst_logger.cpp", failNestedLine, "{}", "failNested")));
    QCOMPARE(js(trace[1]), js(frame("tst_logger", 0, "{}", "failNested")));
    QCOMPARE(js(trace[2]), js(frame("tst_logger", 0, "{}", "failNested")));
    QCOMPARE(js(trace[3]), js(frame("tst_logger", 0, "TestLogger", "callsThroughTheLogger")));

    // The standard console writes the whole record to standard output itself.
    QTemporaryFile file;
    QVERIFY(file.open());
    MessageCapture messages;
    // Anything still buffered has to leave before the descriptor changes, or it would land in the
    // file with the record.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    const int line = __LINE__ + 1;
    logger.debug(Json::array({"to", "stdout"}));
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its position with the file's own, so the position is now
    // behind the written text.
    QVERIFY(file.seek(0));
    const QString written = QString::fromUtf8(file.readAll());
    // The real clock is used here, so the time is matched by its form only. The line number and
    // everything after it have to match exactly.
    const QRegularExpression expected(
        QStringLiteral(
            R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\x1b\[38;2;255;255;255m D tests/tst_logger\.cpp\[行%1\] )"
            R"(TestLogger\.callsThroughTheLogger\n\x1b\[38;2;255;255;255m {24}to stdout\x1b\[0m\n$)")
            .arg(line));
    QVERIFY2(expected.match(written).hasMatch(), qPrintable(written));
    QVERIFY(messages.lines().isEmpty());
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
