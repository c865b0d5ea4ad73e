#include "pages/video/ai_teacher_new_widget_state.h"
#include "routes/navigator.h"
#include "tests/support/ai_panel_fixture.h"
#include "tests/support/lesson_page_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"
#include "tools/demo_service/demo_content.h"
#include "tools/demo_service/demo_service.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <limits>

namespace {

// The fixture lesson under `id`: the lesson, its first video, the first exercise's first
// question and the conversation all carry it.
Json lessonWithId(qint64 id)
{
    Json lesson = fixtureLesson();
    lesson["id"] = id;
    Json &video = lesson["list"][0]["knowledges"][0];
    video["id"] = id;
    video["question_id"] = std::to_string(id);
    lesson["list"][0]["knowledges"][1]["data"][0]["question_id"] = std::to_string(id);
    return lesson;
}

Json infoOf(const Json &chatRequest)
{
    Json info;
    json::parse(json::text(chatRequest["info"]).toUtf8(), info);
    return info;
}

} // namespace

// Ids as the service hands them out, of any size up to the largest a JavaScript number holds
// exactly: the lesson opened from its route, its marks, the AI teacher's requests and the study
// position stored on the way back carry exactly the ids given.
class TestLessonIds : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<PageWorld> world;

    LessonNewProvider &holder() { return world->holder(); }

private Q_SLOTS:
    void init()
    {
        world = std::make_unique<PageWorld>(service);
        // A view that warns in normal use is broken.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:\\d+")));
    }
    void cleanup() { world.reset(); }

    void throughTheLesson_data() { addIdsOfAnySize(); }
    void throughTheLesson()
    {
        QFETCH(qint64, id);
        service.answer(QStringLiteral("lessonGet"), lessonWithId(id));
        service.handle(QStringLiteral("sendChat"), [id](const Json &, FakeService::Exchange &x) {
            x.beginChunked();
            x.chunk(chatFrame(Json{{"type", "answer"}, {"answer", "好的。"}, {"chat_id", id}}));
            x.chunk(chatFrame(Json{{"type", "end"}, {"answer", ""}, {"chat_id", id}}));
            x.endChunked();
        });

        // Opened as the course list opens it.
        ViewFixture view(ViewFixture::routeHostScene());
        QVERIFY(view.window);
        Navigator &nav = Navigator::instance();
        QVERIFY(nav.pushNamed(QStringLiteral("/")));
        Json args = Json::object();
        args["lessonId"] = id;
        args["lesson_name"] = "勾股定理";
        args["subject"] = "数学";
        QVERIFY(nav.pushNamed(QStringLiteral("lessonPageNew"), args));
        QPointer<QQuickItem> pageItem = qobject_cast<QQuickItem *>(nav.top()->view.data());
        QVERIFY(pageItem);
        auto *page = pageItem->findChild<LessonPageNewState *>();
        QVERIFY(page);
        QCOMPARE(page->lessonId(), id);

        world->clock.advance(LessonNewProvider::loadDelay);
        QTRY_COMPARE(service.count(QStringLiteral("lessonGet")), 1);
        JCOMPARE(service.params(QStringLiteral("lessonGet"))[0], (Json{{"id", id}}));
        QTRY_VERIFY(!holder().isLoading());
        LessonWorld::settleNotifications();
        QCOMPARE(holder().lessonId(), id);

        // A mark.
        holder().markQuestion(1, 0, 2);
        QTRY_COMPARE(service.count(QStringLiteral("QuestionAnswer")), 1);
        const Json mark = service.params(QStringLiteral("QuestionAnswer"))[0];
        JCOMPARE(mark["lesson_id"], Json(id));
        JCOMPARE(mark["id"], Json(std::to_string(id)));

        // The AI teacher about the video, then a question in the same conversation.
        page->tabTapped(1);
        QCOMPARE(holder().questionId(), id);
        QTRY_COMPARE(service.count(QStringLiteral("sendChat")), 1);
        QTRY_COMPARE(holder().chatId(), id);
        QTRY_VERIFY(!holder().isAnswering());
        auto *panel = pageItem->findChild<AiTeacherNewWidgetState *>();
        QVERIFY(panel);
        QVERIFY(panel->ask(QStringLiteral("为什么？")));
        QTRY_COMPARE(service.count(QStringLiteral("sendChat")), 2);
        // The exercise's question.
        holder().changePage(1);
        holder().changeExciseAi(1, 0);
        holder().changeAiType(1);
        QCOMPARE(holder().questionId(), id);
        QVERIFY(panel->ask(QStringLiteral("怎么做？")));
        QTRY_COMPARE(service.count(QStringLiteral("sendChat")), 3);

        const QList<Json> chats = service.params(QStringLiteral("sendChat"));
        JCOMPARE(chats[0]["chat_id"], Json(0));
        JCOMPARE(infoOf(chats[0])["lesson_id"], Json(std::to_string(id)));
        JCOMPARE(chats[1]["chat_id"], Json(id));
        JCOMPARE(infoOf(chats[2]),
                 (Json{{"lesson_id", std::to_string(id)}, {"question_id", std::to_string(id)}}));

        // Back on the video, and back to the course list: the position names lesson and item.
        holder().changePage(0);
        page->back();
        QTRY_COMPARE(nav.depth(), 1);
        const QString position = QString::number(id) + u'+' + QString::number(id);
        QCOMPARE(StorageService::sp().getStringList(QStringLiteral("77")).value_or(QStringList()),
                 QStringList{position});
    }

    // The demo's lessons hand out such ids too, for every kind, each of them apart and exact
    // as a JavaScript number; and its AI teacher finds a question by them.
    void theDemoHandsOutLargeIds()
    {
        constexpr qint64 exact = (qint64(1) << 53) - 1;
        QSet<qint64> ids;
        int counted = 0;
        auto check = [&](const Json &value) {
            const std::optional<qint64> id = json::integer(value);
            QVERIFY2(id && *id > std::numeric_limits<qint32>::max() && *id <= exact,
                     json::dump(value).c_str());
            ids.insert(*id);
            ++counted;
        };
        for (qint64 lesson : {demo::homeLessonEquationsApplied, demo::homeLessonReflection}) {
            const Json data = DemoService::lesson(lesson, QStringLiteral("http://127.0.0.1:1/media"));
            QVERIFY(data.is_object());
            for (const Json &chapter : data["list"]) {
                check(chapter["id"]);
                for (const Json &item : chapter["knowledges"]) {
                    check(item["id"]);
                    if (item.contains("question_id"))
                        QCOMPARE(json::integer(item["question_id"]), json::integer(item["id"]));
                    if (item["data"].is_array()) {
                        for (const Json &q : item["data"])
                            check(q["question_id"]);
                    }
                }
            }
        }
        QCOMPARE(int(ids.size()), counted);
        // Ten-digit ids, ids past 2^40 and ids near 2^53 among them.
        QVERIFY(std::any_of(ids.begin(), ids.end(), [](qint64 id) { return id < 10000000000LL; }));
        QVERIFY(std::any_of(ids.begin(), ids.end(),
                            [](qint64 id) { return id > (qint64(1) << 40) && id < (qint64(1) << 41); }));
        QVERIFY(std::any_of(ids.begin(), ids.end(), [](qint64 id) { return id > (qint64(1) << 52); }));
    }
};

KALVO_QUICK_TEST_MAIN(TestLessonIds)
#include "tst_lesson_ids.moc"
