/*
 * Feeds byte chunks to JsonStreamCutter and checks which objects it delivers, with which chunk,
 * and what it holds when the input stops. run() sends all chunks through a fresh cutter and
 * gathers an Outcome; cutting() compares that with a table row, and the test of cutting places
 * compares the outcomes of one stream split in different ways. Expected objects go through
 * normalised(), so both sides are dumps of the same Object type. Stopping and resuming is driven
 * by hand, because run() always asks for more. The decoding tests use Utf8StreamDecoder alone,
 * once with the whole input and once byte by byte.
 */
#include "utils/json_stream_cutter.h"

#include <QTest>

using Object = JsonStreamCutter::Object;

namespace {

// The class of result expected from finish(): nothing left, a leftover that gives an error text
// and no object, or a leftover that is an object.
enum class RestKind { Empty, Fails, Object };

struct Outcome
{
    QStringList events;  // "<chunk index>|<compact JSON>"
    std::string pending; // before the end
    JsonStreamCutter::Rest rest;
    // Read before finish(), like pending, so it counts the objects dropped while feeding.
    std::uint64_t dropped = 0;
};

Outcome run(const QList<QByteArray> &chunks)
{
    JsonStreamCutter cutter;
    Outcome out;
    for (int i = 0; i < chunks.size(); ++i) {
        // The size is passed explicitly because a chunk may end inside a character. The callback
        // captures i by reference and runs during feed(), so an event carries the index of the
        // chunk that completed its object.
        cutter.feed(std::string_view(chunks[i].constData(), std::size_t(chunks[i].size())), [&](Object &&o) {
            out.events << QString::number(i) + u'|' + QString::fromStdString(o.dump());
            return true;
        });
    }
    // Both values are taken before finish(), so they show the state after the last chunk and not
    // what ending the stream makes of it.
    out.pending = cutter.pending();
    out.dropped = cutter.droppedObjects();
    out.rest = cutter.finish();
    return out;
}

// The expected events in the same compact form as the delivered ones.
QStringList normalised(const QStringList &expected)
{
    QStringList list;
    for (const QString &e : expected) {
        // The first bar ends the index, so bars inside the JSON do no harm. For "0|{"a":1}" the
        // bar is at 1: "0|" is kept as it is and the rest is parsed and dumped again.
        const qsizetype bar = e.indexOf(u'|');
        const QByteArray text = e.mid(bar + 1).toUtf8();
        list << e.left(bar + 1) + QString::fromStdString(Object::parse(text.begin(), text.end()).dump());
    }
    return list;
}

// Hex keeps broken UTF-8 readable in a failure message and shows exactly which byte differs.
QByteArray hex(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size())).toHex(' ');
}

} // namespace

// Lets QTest store a RestKind in a data column and fetch it again. The macro must stand at global
// scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(RestKind)

class TestJsonStreamCutter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cutting_data();
    void cutting();
    void sameObjectsWhereverTheChunksAreCut();
    void stopsWhenTheCallerStopsAndGoesOn();
    void decoding_data();
    void decoding();
};

void TestJsonStreamCutter::cutting_data()
{
    // The column names and types must match the QFETCH lines in cutting(), which look them up at
    // run time.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<RestKind>("rest");
    QTest::addColumn<int>("dropped");

    // 你 is E4 BD A0: the chunk ends after its second byte.
    QTest::newRow("character split inside its bytes")
        << QList<QByteArray>{"data: {\"type\":\"answer\",\"answer\":\"\xE4\xBD", "\xA0\xE5\xA5\xBD\"}\n\n"}
        << QStringList{"1|{\"type\":\"answer\",\"answer\":\"你好\"}"} << QByteArray("\n\n") << RestKind::Empty
        << 0;
    // Braces in a string do not count: the "}" in "a}b{c" must not close the object, nor may "{{"
    // leave it open.
    QTest::newRow("braces inside strings") << QList<QByteArray>{R"({"answer":"a}b{c"}{"answer":"{{"})"}
                                           << QStringList{R"(0|{"answer":"a}b{c"})", R"(0|{"answer":"{{"})"}
                                           << QByteArray() << RestKind::Empty << 0;
    // In the second chunk two backslashes form one escaped backslash, so the quote after them does
    // end the string. Taking that quote as escaped would hide the closing brace and join the two
    // objects.
    QTest::newRow("escaped quote and escaped backslash")
        << QList<QByteArray>{R"({"answer":"say \"}\" now"})", R"({"a":"\\"}{"b":1})"}
        << QStringList{R"(0|{"answer":"say \"}\" now"})", R"(1|{"a":"\\"})", R"(1|{"b":1})"} << QByteArray()
        << RestKind::Empty << 0;
    QTest::newRow("two objects in one chunk")
        << QList<QByteArray>{R"({"a":1}{"b":2})"} << QStringList{R"(0|{"a":1})", R"(0|{"b":2})"}
        << QByteArray() << RestKind::Empty << 0;
    // Text in front of an object goes away when the object is delivered; only the line breaks
    // after the last one stay pending, and as white space they count as an empty rest.
    QTest::newRow("event-stream framing")
        << QList<QByteArray>{": ping\n\nid: 1\nevent: message\ndata: {\"a\":1}\n\n", "data: {\"b\":2}\n\n"}
        << QStringList{R"(0|{"a":1})", R"(1|{"b":2})"} << QByteArray("\n\n") << RestKind::Empty << 0;
    // The first object closes in chunk 1 and the second in chunk 2. The pending text is put
    // together from the ends of the last two chunks.
    QTest::newRow("framing and object cut anywhere")
        << QList<QByteArray>{"data: {\"a\"", ":1}\n\nda", "ta: {\"b\":2}\n", "\n"}
        << QStringList{R"(1|{"a":1})", R"(2|{"b":2})"} << QByteArray("\n\n") << RestKind::Empty << 0;
    // Brackets and commas between objects are treated like framing. The closing "]" remains, and
    // since it is neither white space nor an object, the rest fails.
    QTest::newRow("top-level array gives its objects one by one")
        << QList<QByteArray>{R"([{"a":1},{"b":[2,3]}])"} << QStringList{R"(0|{"a":1})", R"(0|{"b":[2,3]})"}
        << QByteArray("]") << RestKind::Fails << 0;
    // Matching braces decide where an object ends, and parsing decides whether it is delivered.
    // One bad object per chunk gives a count of 2.
    QTest::newRow("balanced invalid objects are dropped, the good ones after them kept")
        << QList<QByteArray>{R"({"a":}{"b":2})", R"({"c":3,}{"d":4})"}
        << QStringList{R"(0|{"b":2})", R"(1|{"d":4})"} << QByteArray() << RestKind::Empty << 2;
    // The first chunk opens four braces and closes three, so the object is still open at its end.
    // Inner objects are not delivered by themselves.
    QTest::newRow("nested objects and objects in lists")
        << QList<QByteArray>{R"({"a":{"b":{"c":{}}},)", R"("d":[{"e":1},{}]})"}
        << QStringList{R"(1|{"a":{"b":{"c":{}}},"d":[{"e":1},{}]})"} << QByteArray() << RestKind::Empty << 0;
    // Outside an object a backslash means nothing; inside one it hides the next character even
    // outside a string, so the "}" after it does not close.
    QTest::newRow("backslash outside strings")
        << QList<QByteArray>{R"(\{"a":1}{\}"c":1}{"d":1})"} << QStringList{R"(0|{"a":1})", R"(0|{"d":1})"}
        << QByteArray() << RestKind::Empty << 1;
    // The " x " stays pending together with the open brace; it would go only once an object after
    // it is complete.
    QTest::newRow("text before an unclosed object is kept")
        << QList<QByteArray>{R"({"a":1} x {"b":)"} << QStringList{R"(0|{"a":1})"} << QByteArray(R"( x {"b":)")
        << RestKind::Fails << 0;
    QTest::newRow("unclosed object closed by a later chunk")
        << QList<QByteArray>{R"(noise {"a":)", "1}\n"} << QStringList{R"(1|{"a":1})"} << QByteArray("\n")
        << RestKind::Empty << 0;
    QTest::newRow("trailing unclosed object at the end")
        << QList<QByteArray>{R"({"a":1}data: {"b":)"} << QStringList{R"(0|{"a":1})"}
        << QByteArray(R"(data: {"b":)") << RestKind::Fails << 0;
    QTest::newRow("clean end") << QList<QByteArray>{R"({"a":1})"} << QStringList{R"(0|{"a":1})"}
                               << QByteArray() << RestKind::Empty << 0;
    // The bytes E3 80 80 are U+3000, the ideographic space, so the test for an empty rest must
    // know more than ASCII white space.
    QTest::newRow("white space at the end")
        << QList<QByteArray>{"{\"a\":1}\r\n\t \xE3\x80\x80\n"} << QStringList{R"(0|{"a":1})"}
        << QByteArray("\r\n\t \xE3\x80\x80\n") << RestKind::Empty << 0;
    QTest::newRow("text without objects") << QList<QByteArray>{"data: [DONE]\n\n"} << QStringList()
                                          << QByteArray("data: [DONE]\n\n") << RestKind::Fails << 0;
    QTest::newRow("nothing at all") << QList<QByteArray>() << QStringList() << QByteArray() << RestKind::Empty
                                    << 0;
    // The byte is replaced before parsing, so the object is delivered and not counted as dropped.
    QTest::newRow("invalid byte becomes the replacement character")
        << QList<QByteArray>{"{\"a\":\"x\xFFy\"}"} << QStringList{"0|{\"a\":\"x\xEF\xBF\xBDy\"}"}
        << QByteArray() << RestKind::Empty << 0;
    // The quote after a broken-off character must not be lost with it.
    QTest::newRow("character broken off at a chunk's end")
        << QList<QByteArray>{"{\"a\":\"\xE4\xB8", "\"}"} << QStringList{"1|{\"a\":\"\xEF\xBF\xBD\"}"}
        << QByteArray() << RestKind::Empty << 0;
    // E4 announces a three-byte character, so the decoder holds it back and pending() is empty.
    // Only finish() turns it into a leftover, which then fails.
    QTest::newRow("incomplete character at the end of the stream")
        << QList<QByteArray>{"{\"a\":1}\xE4"} << QStringList{R"(0|{"a":1})"} << QByteArray()
        << RestKind::Fails << 0;
}

void TestJsonStreamCutter::cutting()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, pending);
    QFETCH(RestKind, rest);
    QFETCH(int, dropped);

    const Outcome out = run(chunks);
    QCOMPARE(out.events, normalised(events));
    QCOMPARE(QByteArray::fromStdString(out.pending), pending);
    QCOMPARE(out.dropped, std::uint64_t(dropped));
    switch (rest) {
    case RestKind::Empty:
        QVERIFY(out.rest.empty);
        break;
    case RestKind::Fails:
        QVERIFY(!out.rest.empty);
        QVERIFY(!out.rest.object);
        QVERIFY(!out.rest.error.empty());
        break;
    case RestKind::Object:
        QVERIFY(out.rest.object.has_value());
        break;
    }
}

void TestJsonStreamCutter::sameObjectsWhereverTheChunksAreCut()
{
    // Mixes framing, escaped quotes, braces in strings, a four-byte character, an invalid object,
    // an array and a broken-off character. Five objects are valid and one is dropped; the stream
    // ends right on a closing brace, so nothing is left.
    const QByteArray stream =
        ": hello\n\ndata: {\"type\":\"answer\",\"answer\":\"勾股定理 \\\"a}\\\" {\xF0\x9F\x98\x80\"}\n\n"
        "data: {\"bad\":}\n\n"
        "data: [{\"follow_up\":[\"为什么？\",\"\\\\\"]},{\"chat_id\":42}]\n\n"
        "data: {\"x\":\"\xE4\xB8\"}\n\n"
        "data: {\"type\":\"end\",\"token\":null}";
    // Fixed numbers pin down the uncut run first; otherwise the comparisons below could agree on a
    // wrong result.
    const Outcome whole = run({stream});
    QCOMPARE(whole.events.size(), 5);
    QCOMPARE(whole.dropped, std::uint64_t(1));

    // The chunk index depends on the split, so it is removed before two runs are compared. The
    // list is taken by value and the caller's stays unchanged.
    const auto withoutChunk = [](QStringList events) {
        for (QString &e : events)
            e = e.mid(e.indexOf(u'|') + 1);
        return events;
    };
    // Every chunk size, and every single place for a cut into two.
    for (qsizetype size = 1; size < stream.size(); ++size) {
        QList<QByteArray> chunks;
        for (qsizetype at = 0; at < stream.size(); at += size)
            chunks << stream.mid(at, size);
        const Outcome cut = run(chunks);
        QCOMPARE(withoutChunk(cut.events), withoutChunk(whole.events));
        QCOMPARE(cut.dropped, whole.dropped);
        QCOMPARE(cut.rest.empty, whole.rest.empty);
    }
    // Fed one byte at a time, the chunk index of an event is the place of its closing brace. Cut
    // in two, an object comes with the chunk that holds that brace: no sooner and no later.
    QList<qsizetype> closing;
    {
        QList<QByteArray> bytes;
        for (char c : stream)
            bytes << QByteArray(1, c);
        for (const QString &e : run(bytes).events)
            closing << e.left(e.indexOf(u'|')).toLongLong();
    }
    // The loop below uses closing[i] for the events of other runs, so the sizes must agree first.
    QCOMPARE(closing.size(), whole.events.size());
    for (qsizetype at = 1; at < stream.size(); ++at) {
        const Outcome cut = run({stream.left(at), stream.mid(at)});
        QCOMPARE(withoutChunk(cut.events), withoutChunk(whole.events));
        // A brace at byte 20 is in the first chunk when the cut is at 21, but opens the second
        // when the cut is at 20, hence the strict comparison. With two chunks the index is one
        // digit, so left(1) is enough.
        for (qsizetype i = 0; i < cut.events.size(); ++i)
            QCOMPARE(cut.events[i].left(1), closing[i] < at ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

void TestJsonStreamCutter::stopsWhenTheCallerStopsAndGoesOn()
{
    JsonStreamCutter cutter;
    QStringList seen;
    // Returning false stops the cutter after this object, which counts as taken. The other two
    // stay inside it.
    cutter.feed(R"({"a":1}{"b":2}{"c":)", [&](Object &&o) {
        seen << QString::fromStdString(o.dump());
        return false;
    });
    QCOMPARE(seen, QStringList{R"({"a":1})"});
    // Goes on with the text already held, without new input, and begins with the object after the
    // one that was refused more.
    cutter.resume([&](Object &&o) {
        seen << QString::fromStdString(o.dump());
        return true;
    });
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    QCOMPARE(seen, (QStringList{R"({"a":1})", R"({"b":2})"}));
    QCOMPARE(QByteArray::fromStdString(cutter.pending()), QByteArray(R"({"c":)"));
    cutter.feed("3}", [&](Object &&o) {
        seen << QString::fromStdString(o.dump());
        return true;
    });
    QCOMPARE(seen.last(), QString(R"({"c":3})"));
    QVERIFY(cutter.finish().empty);
}

void TestJsonStreamCutter::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    const QByteArray r = "\xEF\xBF\xBD";
    QTest::newRow("ASCII") << QByteArray("abc{}") << QByteArray("abc{}");
    QTest::newRow("two, three and four bytes") << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80")
                                               << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    QTest::newRow("lone continuation bytes") << QByteArray("a\x80\x80z") << "a" + r + r + "z";
    QTest::newRow("bytes that never start a character") << QByteArray("\xC0\x80\xFF") << r + r + r;
    // The literal is split because a hex escape takes in all following hex digits, and "A" is one.
    // The two bytes of the broken character become one replacement, and the "A" survives.
    QTest::newRow("character cut short by ASCII") << QByteArray("\xE4\xB8"
                                                                "A")
                                                  << r + "A";
    QTest::newRow("character cut short by another")
        << QByteArray("\xE4\xB8\xE4\xB8\xAD") << r + "\xE4\xB8\xAD";
    // After E0 the next byte must be at least A0, so 80 does not continue it. Each of the three
    // bytes is then replaced by itself, unlike a valid beginning, which is replaced as a whole.
    QTest::newRow("overlong form") << QByteArray("\xE0\x80\x80") << r + r + r;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << r + r + r;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << r + r + r + r;
    // The three bytes are a valid beginning, so they wait for a fourth and become a single
    // replacement when finish() is called.
    QTest::newRow("incomplete at the end") << QByteArray("ok\xF0\x9F\x98") << "ok" + r;
}

void TestJsonStreamCutter::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);

    Utf8StreamDecoder whole;
    std::string out;
    whole.decode(std::string_view(bytes.constData(), std::size_t(bytes.size())), out);
    whole.finish(out);
    QCOMPARE(hex(out), text.toHex(' '));

    // One byte at a time gives the same text.
    Utf8StreamDecoder bytewise;
    std::string slow;
    // The view covers only the loop variable, so the decoder has to keep the bytes of an
    // unfinished character itself between calls.
    for (char c : bytes)
        bytewise.decode(std::string_view(&c, 1), slow);
    bytewise.finish(slow);
    QCOMPARE(hex(slow), text.toHex(' '));
}

QTEST_GUILESS_MAIN(TestJsonStreamCutter)
#include "tst_json_stream_cutter.moc"
