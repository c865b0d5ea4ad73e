// The exercise item's logic on the manual clock: the countdown and its answer button, the
// answer review's marks and solutions through the lesson holder, and the explanation-video
// dialog's own player, headless on the sample videos.
#include "countdown_new_widget_state.h"
#include "exercise_question_model.h"
#include "exercise_video_state.h"
#include "tests/support/lesson_fixture.h"
#include "utils/serial_calls.h"

#include <QLoggingCategory>
#include <QSignalSpy>
// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QTest>
#include <memory>

namespace {

// One chapter: exercises with the given limits and first questions, each with a second
// question of another type.
Json exerciseLesson(const Json &items)
{
    Json knowledges = Json::array();
    int id = 500;
    for (const Json &item : items) {
        Json k = {
            {"id", ++id}, {"name", "练习"}, {"type", "exercise"}, {"duration", 60}, {"data", Json::array()}};
        // The given fields go over the defaults, so an item with its own "type" or "data" replaces
        // "exercise" or the empty list, and one without "total_time_limit" has no limit at all.
        for (auto it = item.begin(); it != item.end(); ++it)
            k[it.key()] = it.value();
        knowledges.push_back(k);
    }
    // The extra braces around the chapter make "list" an array with one object in it.
    return {{"list", {{{"id", 1}, {"name", "练"}, {"duration", 60}, {"knowledges", knowledges}}}}};
}

} // namespace

// Mostly table-driven tests. The fake service lives as long as the test object, while init()
// builds a new lesson world for each test row; a test that needs a lesson then loads its own
// through loadItems().
class TstExercise : public QObject
{
    Q_OBJECT

    SignInService service;
    // Declared after the service it is built from, so it is also destroyed before it.
    std::unique_ptr<LessonWorld> world;
    // Valid only between init() and cleanup(), since it dereferences the world.
    LessonNewProvider &holder() { return world->holder(); }

    // The answer has to be in place before load(), which asks for the lesson. The result must be
    // checked: without a loaded lesson the items read by the tests are not there.
    bool loadItems(const Json &items)
    {
        service.answer(QStringLiteral("lessonGet"), exerciseLesson(items));
        return world->load();
    }

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }
    void init() { world = std::make_unique<LessonWorld>(service); }
    void cleanup()
    {
        // Lets reports still queued finish while the world they belong to exists. If the wait
        // times out, the macro returns from here and the world stays until init() replaces it.
        QTRY_COMPARE(SerialCalls::instance().pending("QuestionAnswer"), 0);
        world.reset();
    }

    void formatTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00";
        QTest::newRow("one") << 1 << "00:01";
        QTest::newRow("65") << 65 << "01:05";
        QTest::newRow("600") << 600 << "10:00";
        // The minutes are not wrapped into hours: 6000 / 60 gives 100, and the field grows to
        // three digits.
        QTest::newRow("minutes past two digits") << 6000 << "100:00";
        QTest::newRow("negative") << -5 << "00:00";
    }
    void formatTime()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(CountdownNewWidgetState::_formatTime(seconds), text);
    }

    void timeLimit_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<int>("limit");
        QTest::newRow("integer") << QByteArray(R"({"total_time_limit": 180})") << 180;
        QTest::newRow("decimal text") << QByteArray(R"({"total_time_limit": "90"})") << 90;
        QTest::newRow("missing") << QByteArray(R"({})") << 0;
        QTest::newRow("null") << QByteArray(R"({"total_time_limit": null})") << 0;
        // A fraction counts as no limit; it is not cut down to 12.
        QTest::newRow("fraction") << QByteArray(R"({"total_time_limit": 12.5})") << 0;
        QTest::newRow("word") << QByteArray(R"({"total_time_limit": "long"})") << 0;
        // A negative limit passes through unchanged here; it is the display text that turns it
        // into 00:00.
        QTest::newRow("negative") << QByteArray(R"({"total_time_limit": -3})") << -3;
    }
    void timeLimit()
    {
        QFETCH(QByteArray, item);
        QFETCH(int, limit);
        QCOMPARE(CountdownNewWidgetState::timeLimit(Json::parse(item.toStdString())), limit);
    }

    // Each step moves the clock one second on and reads the display and whether it still runs.
    void countsDownOnceASecond_data()
    {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<QStringList>("shown");
        // Reaching zero does not stop the count; the tick that finds it at zero does. A limit of 0
        // therefore still runs for one second.
        QTest::newRow("zero stops at the first tick")
            << QByteArray("0") << QStringList{"00:00 on", "00:00 off", "00:00 off"};
        // A limit of 1 shows 00:00 after one second while still running, and stops at the second
        // tick.
        QTest::newRow("one") << QByteArray("1") << QStringList{"00:01 on", "00:00 on", "00:00 off"};
        QTest::newRow("past a minute") << QByteArray("61") << QStringList{"01:01 on", "01:00 on", "00:59 on"};
        QTest::newRow("negative") << QByteArray("-4") << QStringList{"00:00 on", "00:00 off"};
        // The item does carry the key here, with an explicit null as its value, and behaves like a
        // limit of 0.
        QTest::newRow("missing") << QByteArray("null") << QStringList{"00:00 on", "00:00 off"};
    }
    void countsDownOnceASecond()
    {
        QFETCH(QByteArray, limit);
        QFETCH(QStringList, shown);
        QVERIFY(loadItems(Json::array({{{"total_time_limit", Json::parse(limit.toStdString())}}})));
        CountdownNewWidgetState countdown;
        countdown.setIndex(0);
        countdown.start();
        QStringList seen;
        for (int i = 0; i < shown.size(); ++i) {
            if (i > 0)
                world->clock.advance(1s);
            // The first reading is taken right after start(), before the clock moves, so three
            // expected texts cover two seconds.
            seen << countdown.displayText() + (countdown.isRunning() ? " on" : " off");
        }
        QCOMPARE(seen, shown);
    }

    // The count starts with the view: a second view of the same item starts from the full limit.
    void aNewCountdownStartsFromTheFullLimit()
    {
        QVERIFY(loadItems(Json::array({{{"total_time_limit", 5}}})));
        auto first = std::make_unique<CountdownNewWidgetState>();
        first->setIndex(0);
        first->start();
        world->clock.advance(3s);
        // Three seconds off a limit of 5 leave 2.
        QCOMPARE(first->displayText(), QStringLiteral("00:02"));
        first.reset();
        // Destroying the state must take its timer off the clock, or a view that is gone would go
        // on ticking.
        QCOMPARE(world->clock.activeTimers(), 0);
        CountdownNewWidgetState second;
        second.setIndex(0);
        second.start();
        QCOMPARE(second.displayText(), QStringLiteral("00:05"));
    }

    // The answer button: the AI teacher takes the first question (through its first video when
    // it has one) and the item shows its review; the countdown is not consulted.
    void regardAnswer_data()
    {
        QTest::addColumn<QByteArray>("questions");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("aiEnable");
        QTest::addColumn<qint64>("questionId");
        QTest::addColumn<int>("aiType");
        // The first video's own id, 72, wins over its question's 71, and neither the second video
        // nor the second question is looked at.
        QTest::newRow("video with the AI") << QByteArray(R"([{"question_id": "71", "question_video": [
            {"src": "a.mp4", "ai_enable": true, "question_id": "72"}, {"src": "b.mp4"}]}, {"question_id": "73"}])")
                                           << 1 << true << qint64(72) << 1;
        // The video decides: without its own AI the tab turns back to the catalogue.
        QTest::newRow("video without the AI") << QByteArray(R"([{"question_id": "71", "ai_enable": true,
            "question_video": [{"src": "a.mp4"}]}])")
                                              << 0 << false << qint64(0) << 1;
        // With an empty video list the question itself is taken: its id 81 is used, and the AI is
        // on although the question has no "ai_enable".
        QTest::newRow("no videos") << QByteArray(R"([{"question_id": "81", "question_video": []}])") << 1
                                   << true << qint64(81) << 1;
        QTest::newRow("videos left out")
            << QByteArray(R"([{"question_id": "91"}])") << 1 << true << qint64(91) << 1;
        // Without an id there is nothing to open the side tab for, so the id stays 0 and the AI
        // off, yet the AI type is still set to 1, unlike in the row with no questions.
        QTest::newRow("question without an id")
            << QByteArray(R"([{"question_video": []}])") << 0 << false << qint64(0) << 1;
        // Nothing to talk about: only the review opens.
        QTest::newRow("no questions") << QByteArray("[]") << 0 << false << qint64(0) << 0;
    }
    void regardAnswer()
    {
        QFETCH(QByteArray, questions);
        QFETCH(int, tab);
        QFETCH(bool, aiEnable);
        QFETCH(qint64, questionId);
        QFETCH(int, aiType);
        // A video item comes first so that the exercise sits at index 1. A button that always
        // wrote to the first item would fail the checks below.
        QVERIFY(loadItems(
            Json::array({{{"name", "课前"}, {"type", "video"}, {"data", {{"src", "v.mp4"}}}},
                         {{"total_time_limit", 120}, {"data", Json::parse(questions.toStdString())}}})));
        CountdownNewWidgetState countdown;
        countdown.setIndex(1);
        countdown.start();
        world->clock.advance(1s);
        // Attached before the press so that no notification of it is missed. The count is only a
        // lower bound, because how many notifications the changes are joined into does not matter
        // here.
        QSignalSpy notified(&holder(), &Provider::changed);
        countdown.regardAnswer();
        LessonWorld::settleNotifications();
        QVERIFY(notified.count() >= 1);
        QCOMPARE(holder().knowledgeItem(1)["selectedRegardAnswer"], Json(true));
        QCOMPARE(holder().tabIndex(), tab);
        QCOMPARE(holder().aiEnable(), aiEnable);
        QCOMPARE(holder().questionId(), questionId);
        QCOMPARE(holder().aiType(), aiType);
        // The follow-up must be able to start in each row that set the AI type, including the one
        // whose question has no id.
        if (aiType == 1)
            QVERIFY(holder().initFellowup());
        // The item is kept whole apart from the flag.
        const Json given = Json::parse(questions.toStdString());
        QCOMPARE(holder().knowledgeItem(1)["data"].size(), given.size());
        // Indexing an empty constant array is undefined, so the row without questions stops at the
        // size check. A question without an id compares as null on both sides.
        if (!given.empty())
            QCOMPARE(holder().knowledgeItem(1)["data"][0].value("question_id", Json()),
                     given[0].value("question_id", Json()));
        QCOMPARE(holder().knowledgeItem(1)["total_time_limit"], Json(120));
    }

    // Right and wrong: the student's own mark, else the service's "status".
    void markPictures_data()
    {
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("wrong");
        QTest::newRow("nothing") << QByteArray("{}") << false << false;
        QTest::newRow("status right") << QByteArray(R"({"status": 1})") << true << false;
        QTest::newRow("status wrong") << QByteArray(R"({"status": 2})") << false << true;
        // The service's status may come as text, and "2" means the same as 2.
        QTest::newRow("status as text") << QByteArray(R"({"status": "2"})") << false << true;
        QTest::newRow("status 0") << QByteArray(R"({"status": 0})") << false << false;
        // The student's own mark wins in both directions: with status 2 and selectedCorrect set,
        // only the right mark shows.
        QTest::newRow("right over status wrong")
            << QByteArray(R"({"status": 2, "selectedCorrect": true, "selectedError": false})") << true
            << false;
        QTest::newRow("wrong over status right")
            << QByteArray(R"({"status": 1, "selectedCorrect": false, "selectedError": true})") << false
            << true;
        QTest::newRow("own right") << QByteArray(R"({"selectedCorrect": true, "selectedError": false})")
                                   << true << false;
        // Both flags false means no mark of the student's own, not a mark taken back, so the
        // status decides again.
        QTest::newRow("status right, own flags cleared")
            << QByteArray(R"({"status": 1, "selectedCorrect": false, "selectedError": false})") << true
            << false;
    }
    void markPictures()
    {
        QFETCH(QByteArray, question);
        QFETCH(bool, right);
        QFETCH(bool, wrong);
        const Json q = Json::parse(question.toStdString());
        QCOMPARE(ExerciseQuestionModel::rightMarked(q), right);
        QCOMPARE(ExerciseQuestionModel::wrongMarked(q), wrong);
    }

    // A question without some part of its content draws that part empty; "<br>" is doubled.
    void partsOfAQuestion()
    {
        ExerciseQuestionModel model;
        // Four questions, each lacking something else: the first is complete, the second has a
        // type but no inner content, the third no content at all, and the fourth has text where
        // the option list should be.
        model.setQuestions(Json::parse(R"([
            {"content": {"type": "单选题", "solution": "B", "explains": "<p>因为</p>",
                         "content": {"caption": "一<br>二", "options": ["甲", 2]}},
             "question_video": [{"cover": "http:\/\/p\/c.jpg", "sVideoE": true}, {"src": "x"}]},
            {"content": {"type": "填空题"}},
            {"question_id": 5},
            {"content": {"type": "单选题", "content": {"options": "not a list"}}}])"));
        // Reads a row by role, the same way a view's delegate gets its values.
        auto at = [&](int row, int role) { return model.data(model.index(row), role); };
        using M = ExerciseQuestionModel;
        QCOMPARE(at(0, M::CaptionRole).toString(), QStringLiteral("一<br><br>二"));
        // The option given as the number 2 comes out as the text "2", so options need not be
        // strings in the lesson data.
        QCOMPARE(at(0, M::OptionsRole).toStringList(), (QStringList{"甲", "2"}));
        QCOMPARE(at(0, M::SingleChoiceRole).toBool(), true);
        const QVariantList videos = at(0, M::VideosRole).toList();
        QCOMPARE(videos.size(), 2);
        // The "\/" in the data is JSON's escape for a slash, so the address comes out with plain
        // slashes.
        QCOMPARE(videos[0].toMap().value("cover").toString(), QStringLiteral("http://p/c.jpg"));
        QCOMPARE(videos[0].toMap().value("seen").toBool(), true);
        // A video without a cover still has its entry in the list, so the row positions keep
        // matching the lesson's.
        QCOMPARE(videos[1].toMap().value("cover").toString(), QString());
        QCOMPARE(at(1, M::SingleChoiceRole).toBool(), false);
        QCOMPARE(at(1, M::SolutionRole).toString(), QString());
        QCOMPARE(at(1, M::CaptionRole).toString(), QString());
        QCOMPARE(at(2, M::HasContentRole).toBool(), false);
        QCOMPARE(at(2, M::VideosRole).toList().size(), 0);
        // Options that are not a list give no options; the text is not taken as a single one.
        QCOMPARE(at(3, M::OptionsRole).toStringList(), QStringList());
    }

    // The name check of title pictures: a name, never a path.
    void titlePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        // An accepted name is put between a fixed resource folder and ".png"; a refused one gives
        // an empty source.
        QTest::newRow("ours") << "explain"
                              << "qrc:/assets/images/title/explain.png";
        QTest::newRow("dash and digits") << "intro-2_b"
                                         << "qrc:/assets/images/title/intro-2_b.png";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("a path") << "../../lesson/right"
                                << "";
        QTest::newRow("a slash") << "a/b"
                                 << "";
        QTest::newRow("an address") << "http://x/y"
                                    << "";
        // The extension is added by the state, so a name that brings its own is refused because of
        // the dot.
        QTest::newRow("a dot") << "explain.png"
                               << "";
    }
    void titlePicture()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        ExerciseVideoState video;
        video.setTitleIcon(name);
        QCOMPARE(video.titleSource(), source);
    }

    // The start index is brought into the list: below zero becomes the first entry, past the end
    // the last, so 7 in a list of 3 gives 2.
    void clampedStartIndex_data()
    {
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("index");
        QTest::newRow("inside") << 2 << 3 << 2;
        QTest::newRow("not found") << -1 << 3 << 0;
        QTest::newRow("past the end") << 7 << 3 << 2;
        // An empty list also gives 0, so the result alone does not promise that there is an entry
        // to play.
        QTest::newRow("empty list") << 1 << 0 << 0;
    }
    void clampedStartIndex()
    {
        QFETCH(int, startIndex);
        QFETCH(int, size);
        QFETCH(int, index);
        QStringList urls;
        for (int i = 0; i < size; ++i)
            urls << QStringLiteral("http://v/%1.mp4").arg(i);
        QCOMPARE(ExerciseVideoState::clampedIndex(startIndex, urls), index);
    }
};

// Runs without a GUI application, so tests here may compare picture addresses but must not open
// windows.
QTEST_GUILESS_MAIN(TstExercise)
#include "tst_exercise.moc"
