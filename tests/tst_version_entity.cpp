/*
 * Checks how JSON replies become typed values and are written back, without any network or
 * updater. Fixtures are JSON texts that go through jsonConvert(), either as convert<T>() for a
 * known type or as asT() with the type's name. Most results are dumped to text again and compared
 * with the expected text. MessageCapture shows whether a conversion complained, which matters
 * because some failures are silent and others are printed.
 */
#include "entity/app_version_entity.h"
#include "entity/question_list_entity.h"
#include "generated/json/json_convert_content.h"
#include "tests/support/test_env.h"

#include <QTest>

namespace {

// A text that does not parse is a mistake in the test's own table, so it aborts the whole program
// instead of failing one row.
Json parse(const char *text)
{
    Json value;
    if (!json::parse(QByteArray(text), value))
        qFatal("bad fixture %s", text);
    return value;
}

// The reader's result as JSON, through the converter as the updater reads a reply.
Json readInfo(const Json &map)
{
    const auto info = jsonConvert().convert<AppVersionInfo>(map);
    return info ? info->toJson() : Json();
}

} // namespace

// The tests share no state: each parses its own input and builds its own values, so they can run
// alone or in any order.
class TstVersionEntity : public QObject
{
    Q_OBJECT
private slots:
    void coercion_data();
    void coercion();
    void unknownType();
    void versionReply_data();
    void versionReply();
    void infoFields_data();
    void infoFields();
    void writerKeepsTableOrder();
    void questionOptions_data();
    void questionOptions();
};

// One value coerced to one wanted type: the result as JSON (null for none), and whether a
// failure was printed.
void TstVersionEntity::coercion_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("printed");

    // A bool is true for the texts "1" and "true"; other values in this table give false, not
    // none. 1.0 counts as false because its text is "1.0" and not "1".
    QTest::newRow("bool from 1") << "bool" << QByteArray("1") << QByteArray("true") << false;
    QTest::newRow("bool from \"1\"") << "bool" << QByteArray("\"1\"") << QByteArray("true") << false;
    QTest::newRow("bool from 0") << "bool" << QByteArray("0") << QByteArray("false") << false;
    QTest::newRow("bool from \"true\"") << "bool" << QByteArray("\"true\"") << QByteArray("true") << false;
    QTest::newRow("bool from \"yes\"") << "bool" << QByteArray("\"yes\"") << QByteArray("false") << false;
    QTest::newRow("bool from 1.0 (text 1.0)") << "bool" << QByteArray("1.0") << QByteArray("false") << false;
    QTest::newRow("bool stays bool") << "bool" << QByteArray("true") << QByteArray("true") << false;
    QTest::newRow("int from text") << "int" << QByteArray("\"1048576\"") << QByteArray("1048576") << false;
    QTest::newRow("int from decimal") << "int" << QByteArray("12.7") << QByteArray("12") << false;
    // Decimals are cut toward zero: -3.9 gives -3, where rounding down would give -4.
    QTest::newRow("int from negative decimal") << "int" << QByteArray("-3.9") << QByteArray("-3") << false;
    QTest::newRow("int from decimal text") << "int" << QByteArray("\"7.5\"") << QByteArray("7") << false;
    // Letters give no int and print nothing, while the same letters read as a double also print a
    // failure, as a later row shows.
    QTest::newRow("int from letters") << "int" << QByteArray("\"abc\"") << QByteArray("null") << false;
    QTest::newRow("int from bool") << "int" << QByteArray("true") << QByteArray("null") << false;
    QTest::newRow("double from text") << "double" << QByteArray("\"2.5\"") << QByteArray("2.5") << false;
    // The expected text is 3.0, since a double keeps its decimal point when written.
    QTest::newRow("double from int") << "double" << QByteArray("3") << QByteArray("3.0") << false;
    QTest::newRow("double from letters fails")
        << "double" << QByteArray("\"abc\"") << QByteArray("null") << true;
    QTest::newRow("String from number") << "String" << QByteArray("12") << QByteArray("\"12\"") << false;
    QTest::newRow("String from decimal") << "String" << QByteArray("1.0") << QByteArray("\"1.0\"") << false;
    // A map turned into a String becomes its own JSON text, so the quotes inside it appear escaped
    // in the expected value.
    QTest::newRow("String from map") << "String" << QByteArray("{\"a\":1}") << QByteArray("\"{\\\"a\\\":1}\"")
                                     << false;
    QTest::newRow("none stays none") << "int" << QByteArray("null") << QByteArray("null") << false;
    // The keys stay in the order b, a in which they came, not sorted.
    QTest::newRow("Map from map") << "Map" << QByteArray("{\"b\":1,\"a\":2}")
                                  << QByteArray("{\"b\":1,\"a\":2}") << false;
    // A list is not a map: the result is none, and the printed failure names the wanted type in
    // full.
    QTest::newRow("Map<String, dynamic> from list")
        << "Map<String, dynamic>" << QByteArray("[]") << QByteArray("null") << true;
    QTest::newRow("entity from list") << "AppVersionInfo" << QByteArray("[]") << QByteArray("null") << true;
}

// The four simple types go through convert<T>(), the remaining ones through asT() with their name.
void TstVersionEntity::coercion()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    QFETCH(bool, printed);

    MessageCapture messages;
    const Json input = parse(value.constData());
    Json got;
    if (type == u"bool")
        got = jsonConvert().convert<bool>(input) ? Json(*jsonConvert().convert<bool>(input)) : Json();
    else if (type == u"int")
        got = jsonConvert().convert<qint64>(input) ? Json(*jsonConvert().convert<qint64>(input)) : Json();
    else if (type == u"double")
        got = jsonConvert().convert<double>(input) ? Json(*jsonConvert().convert<double>(input)) : Json();
    else if (type == u"String")
        got = jsonConvert().convert<QString>(input) ? Json(json::str(*jsonConvert().convert<QString>(input)))
                                                    : Json();
    else if (const auto any = jsonConvert().asT(input, type); any && type.startsWith(u"Map"))
        got = std::any_cast<Json>(*any);
    else if (any)
        got = std::any_cast<AppVersionInfo>(*any).toJson();

    // Compared as text and not as values, so that 3 and 3.0 differ and the order of keys counts.
    // Dumping both sides removes mere differences in spacing.
    QCOMPARE(json::qs(json::dump(got)), json::qs(json::dump(parse(expected.constData()))));
    QCOMPARE(messages.contains(QStringLiteral("asT<") + type + u'>'), printed);
}

// The input is valid JSON, so the failure is due to the unknown type name alone. The result is
// none, together with a printed message.
void TstVersionEntity::unknownType()
{
    MessageCapture messages;
    QVERIFY(!jsonConvert().asT(parse("{\"a\":1}"), QStringLiteral("Uint8List")));
    QVERIFY(messages.contains(
        QStringLiteral("asT<Uint8List> Uint8List unimplemented,you can try running the app again")));
}

// The flag and the info are read independently: "update" may be true while there is no info, so
// code that uses a reply has to test both. A missing flag reads as false.
void TstVersionEntity::versionReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("hasInfo");

    QTest::newRow("update 1 with info")
        << QByteArray(R"({"update": 1, "info": {"version": "1.1.0"}})") << true << true;
    QTest::newRow("update \"yes\"") << QByteArray(R"({"update": "yes"})") << false << false;
    QTest::newRow("update true, info null")
        << QByteArray(R"({"update": true, "info": null})") << true << false;
    // An empty list where a map belongs reads as no info at all.
    QTest::newRow("info as empty list") << QByteArray(R"({"update": true, "info": []})") << true << false;
    QTest::newRow("info as text") << QByteArray(R"({"update": true, "info": "1.1.0"})") << true << false;
    QTest::newRow("empty map") << QByteArray("{}") << false << false;
}

void TstVersionEntity::versionReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, update);
    QFETCH(bool, hasInfo);

    const auto entity = jsonConvert().convert<AppVersionEntity>(parse(reply.constData()));
    // Even an empty map gives an entity; what is absent shows in its fields.
    QVERIFY(entity);
    QCOMPARE(entity->update, update);
    QCOMPARE(entity->info.has_value(), hasInfo);
}

// Each field on its own: a value that does not convert keeps that field's default and
// leaves the others as read.
void TstVersionEntity::infoFields_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray defaults =
        R"({"remind_title":"","version":"","force_update":false,"no_remind":false,"filesize":0,)"
        R"("md5":"","download_url":"","download_filename":"","remind_word":"","download_url_win":""})";
    QTest::newRow("empty map gives the defaults") << QByteArray("{}") << defaults;
    // Types are mended where possible: "1048576" becomes a number for filesize, and the number 110
    // becomes the text "110" for version.
    QTest::newRow("filesize as text, windows url alone")
        << QByteArray(R"({"filesize": "1048576", "download_url_win": "https://h/u.exe", "version": 110})")
        << QByteArray(
               R"({"remind_title":"","version":"110","force_update":false,"no_remind":false,"filesize":1048576,)"
               R"("md5":"","download_url":"","download_filename":"","remind_word":"","download_url_win":"https://h/u.exe"})");
    QTest::newRow("filesize as decimal, force as 1")
        << QByteArray(R"({"filesize": 12.7, "force_update": 1, "no_remind": "1"})")
        << QByteArray(
               R"({"remind_title":"","version":"","force_update":true,"no_remind":true,"filesize":12,)"
               R"("md5":"","download_url":"","download_filename":"","remind_word":"","download_url_win":""})");
    // The letters leave filesize at 0 and the null leaves remind_word empty, while md5 between
    // them is read and keeps its upper case.
    QTest::newRow("filesize as letters keeps 0, others read")
        << QByteArray(R"({"filesize": "abc", "md5": "ABCDEF", "remind_word": null})")
        << QByteArray(
               R"({"remind_title":"","version":"","force_update":false,"no_remind":false,"filesize":0,)"
               R"("md5":"ABCDEF","download_url":"","download_filename":"","remind_word":"","download_url_win":""})");
}

void TstVersionEntity::infoFields()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    // The expected text is used as it stands, without parsing it first, so this also fixes the
    // writer's spacing, key order and number format.
    QCOMPARE(json::qs(json::dump(readInfo(parse(input.constData())))), QString::fromUtf8(expected));
}

// Output follows the writer's own order. The question's input starts with timi_limit and ends with
// question_id, yet question_id is written first and timi_limit last.
void TstVersionEntity::writerKeepsTableOrder()
{
    AppVersionEntity entity;
    entity.update = true;
    // An absent info is written as null; its key is not left out.
    QCOMPARE(json::qs(json::dump(entity.toJson())), QStringLiteral(R"({"update":true,"info":null})"));

    const auto question = jsonConvert().convert<QuestionListEntity>(parse(
        R"({"timi_limit": "30", "content": {"solution": "A", "content": {"options": ["x", 2]}}, "question_id": 7})"));
    QVERIFY(question);
    // The text "30" and the number 7 are both read as doubles and written as 30.0 and 7.0. The
    // option 2 becomes the text "2", and fields missing from the input appear as empty texts.
    QCOMPARE(
        json::qs(json::dump(question->toJson())),
        QStringLiteral(
            R"({"question_id":7.0,"type":"","content":{"type":"","content":{"caption":"","options":["x","2"]},)"
            R"("solution":"A","explains":""},"timi_limit":30.0})"));
    QCOMPARE(question->content->content->toString(), QStringLiteral(R"({"caption":"","options":["x","2"]})"));
}

// "options" must be a list whose every element converts; otherwise the content it sits in
// is read as none and the failure printed.
void TstVersionEntity::questionOptions_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("read");

    QTest::newRow("list of texts") << QByteArray(R"({"caption": "c", "options": ["a", "b"]})") << true;
    // A missing list is no failure; just a value that is present and does not convert makes the
    // content unreadable.
    QTest::newRow("absent") << QByteArray(R"({"caption": "c"})") << true;
    QTest::newRow("not a list") << QByteArray(R"({"caption": "c", "options": "a,b"})") << false;
    // Null converts to none, and one such element spoils the whole list; it is not skipped, which
    // would shift the options after it.
    QTest::newRow("a null element") << QByteArray(R"({"caption": "c", "options": ["a", null]})") << false;
}

// The failure stays inside the nested content: the entity around it is still made and keeps its
// type. The printed messages name both the class that failed and the key, options, that caused it.
void TstVersionEntity::questionOptions()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, read);

    MessageCapture messages;
    Json map = Json::object();
    map["type"] = "单选题";
    map["content"] = parse(content.constData());
    const auto entity = jsonConvert().convert<QuestionListContent>(map);
    QVERIFY(entity);
    QCOMPARE(entity->type, QStringLiteral("单选题"));
    QCOMPARE(entity->content.has_value(), read);
    QCOMPARE(messages.contains(QStringLiteral("asT<QuestionListContentContent>")), !read);
    if (!read)
        QVERIFY(messages.contains(QStringLiteral("$QuestionListContentContentFromJson (options)")));
}

// Needs no display, as it runs on a QCoreApplication; the .moc include belongs to the Q_OBJECT
// class defined above.
QTEST_GUILESS_MAIN(TstVersionEntity)
#include "tst_version_entity.moc"
