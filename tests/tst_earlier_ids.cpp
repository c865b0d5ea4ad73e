// The earlier lesson pages opened through their routes with ids far above 32 bits: every
// request made on the way (the lesson, a mark, the chat, the page reports) carries the ids the
// route and the lesson handed out, whole, and the page leaves again.
#include "pages/earlier/earlier_page_state.h"
#include "routes/navigator.h"
#include "tests/support/lesson_provider_fixture.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/view_fixture.h"

// QCOMPARE on Json values considers Qt Test's qfloat16 overload, which needs the whole type.
#include <QFloat16>
#include <QQuickItem>

namespace {

// Two exercises, each with its own chat: pages without players.
Json bigLesson(qint64 lessonId, qint64 questionId, qint64 chatId)
{
    Json question = {
        {"question_id", std::to_string(questionId)},
        {"content", {{"type", "填空题"}, {"solution", "<p>5</p>"}, {"content", {{"caption", "<p>?</p>"}}}}}};
    auto exercise = [&](qint64 id) {
        return Json{{"id", id},
                    {"name", "随堂练习"},
                    {"type", "exercise"},
                    {"total_time_limit", 60},
                    {"ai_enable", true},
                    {"question_id", std::to_string(chatId)},
                    {"data", Json::array({question})}};
    };
    return {{"id", lessonId},
            {"list",
             Json::array({{{"id", lessonId - 3},
                           {"name", "一"},
                           {"knowledges", Json::array({exercise(lessonId - 4), exercise(lessonId - 5)})}}})}};
}

} // namespace

class TestEarlierIds : public QObject
{
    Q_OBJECT

    SignInService service;
    std::unique_ptr<EarlierWorld> world;

    LessonProvider &holder() { return world->holder(); }

private Q_SLOTS:
    void init() { world = std::make_unique<EarlierWorld>(service); }
    void cleanup() { world.reset(); }

    void everyRequestCarriesTheIdsGiven_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<qint64>("id");
        const QList<QPair<const char *, qint64>> ids{{"2^31-1", (qint64(1) << 31) - 1},
                                                     {"2^31", qint64(1) << 31},
                                                     {"2^32+1", (qint64(1) << 32) + 1},
                                                     {"2^40+7", (qint64(1) << 40) + 7},
                                                     {"2^53-1", (qint64(1) << 53) - 1}};
        for (const char *route : {"lessonNew", "lessonWindows", "lessonList", "lesson"}) {
            for (const auto &[name, id] : ids)
                QTest::addRow("%s, %s", route, name) << QString::fromLatin1(route) << id;
        }
    }
    void everyRequestCarriesTheIdsGiven()
    {
        QFETCH(QString, route);
        QFETCH(qint64, id);
        const qint64 questionId = id - 1;
        const qint64 chatId = id - 2;
        service.answer(QStringLiteral("lessonGet"), bigLesson(id, questionId, chatId));

        ViewFixture view(ViewFixture::routeHostScene());
        QVERIFY(view.window);
        QVERIFY(Navigator::instance().pushNamed(route, Json{{"lessonId", id}}));
        QObject *shown = Navigator::instance().top()->view;
        QVERIFY(shown);
        auto *page = shown->findChild<EarlierPageState *>();
        QVERIFY(page);
        QCOMPARE(page->lessonId(), id);

        // Open: the page asks for its lesson once its first frame is out, and the holder after its
        // delay (the page's wait indicator keeps a timer of its own meanwhile).
        QTRY_VERIFY((world->clock.advance(LessonProvider::loadDelay), holder().itemCount() == 2));
        QCOMPARE(service.params(QStringLiteral("lessonGet")), QList<Json>{Json({{"id", id}})});
        QVERIFY(json::text(service.reports(QStringLiteral("enter")).last()["options"])
                    .contains(QString::number(id)));

        // Mark, where the page shows the answer panel.
        if (page->hasContent()) {
            QTRY_VERIFY(view.find(QStringLiteral("showAnswers")));
            view.tap(view.find(QStringLiteral("showAnswers")));
            QTRY_VERIFY(view.find(QStringLiteral("markWrong")));
            view.tap(view.find(QStringLiteral("markWrong")));
            QVERIFY(EarlierWorld::settle("QuestionAnswer"));
            QCOMPARE(json::dump(service.params(QStringLiteral("QuestionAnswer")).value(0)),
                     "{\"lesson_id\":" + std::to_string(id) + ",\"id\":\"" + std::to_string(questionId) +
                         "\",\"status\":2,\"qtype\":\"随堂练习\",\"answer\":\"\"}");
        }

        // The chat of the item chosen in the catalogue.
        holder().changeCatalogSubItem(1);
        page->catalogChoice();
        QCOMPARE(holder().chatQuestionId(), chatId);
        holder().setInputText(QStringLiteral("为什么"));
        holder().sendQuestion();
        QVERIFY(EarlierWorld::settle("chat"));
        QCOMPARE(service.params(QStringLiteral("chat")).value(0)["id"], Json(chatId));

        // Back.
        const int depth = Navigator::instance().depth();
        view.tap(view.find(QStringLiteral("backControl")));
        QTRY_COMPARE(Navigator::instance().depth(), depth - 1);
    }
};

KALVO_QUICK_TEST_MAIN(TestEarlierIds)
#include "tst_earlier_ids.moc"
