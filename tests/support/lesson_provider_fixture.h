#pragma once

// What the earlier lesson pages' tests share: the sign-in tests' fake service and world (clock,
// settings, every singleton reset), a small lesson, and loading it into the holder.

#include "base/provider_create.h"
#include "providers/lesson_provider.h"
#include "tests/support/login_fixture.h"
#include "utils/serial_calls.h"

#include <QCoreApplication>

using namespace std::chrono_literals;

// Three chapters: a video and an exercise of two questions (the first marked right by the
// service, with two explanation videos; the second a fill-in without videos); an activity and a
// video kept out of the catalogue; a chapter without items.
inline Json earlierLesson()
{
    return Json::parse(R"({"id": 35, "name": "勾股定理", "list": [
      {"id": 10, "name": "一、新知", "duration": 420, "knowledges": [
        {"id": 801, "name": "引入", "type": "video", "duration": 100, "ai_enable": true, "question_id": "9001",
         "data": {"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "a.mp4"}},
        {"id": 802, "name": "变式训练", "type": "exercise", "duration": 120, "total_time_limit": 125, "data": [
          {"question_id": "7001", "status": 1, "question_video": [
            {"site_hd": "http://m/hd/", "src": "e1.mp4", "ai_enable": true, "question_id": "7001"},
            {"site_hd": "http://m/hd/", "src": "e2.mp4", "ai_enable": false, "question_id": "x1"}],
           "content": {"type": "单选题", "solution": "B", "explains": "<p>因为 <tex>a^2+b^2=c^2</tex></p>",
                       "content": {"caption": "<p>直角边为 3 和 4，斜边是？</p>", "options": ["4", "5", "6", "7"]}}},
          {"question_id": "7002", "content": {"type": "填空题", "solution": "<p>13</p>", "explains": "<p>勾股数</p>",
                       "content": {"caption": "<p>5 和 12 的斜边</p>"}}}]}]},
      {"id": 11, "name": "二、练习", "duration": 185, "knowledges": [
        {"id": 804, "name": "课后小测", "type": "activity", "duration": 45, "data": [{"question_id": "7101"}]},
        {"id": 806, "name": "知识梳理", "type": "video", "duration": 80, "is_exercise": true,
         "data": {"site_hd": "http://m/hd/", "src": "c.mp4"}}]},
      {"id": 12, "name": "三、小结", "duration": 0}
    ]})");
}

// One test's surroundings, with the earlier pages' holder of the run.
struct EarlierWorld : SignInWorld
{
    explicit EarlierWorld(SignInService &service) : SignInWorld(service)
    {
        service.answer(QStringLiteral("lessonGet"), earlierLesson());
    }

    LessonProvider &holder() { return *ProviderCreate::get<LessonProvider>(); }

    // Lets the holder's notification (and the models' refresh) go out.
    static void settleNotifications()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Starts a load of `lessonId` as a page does, without waiting for it.
    void startLoad(qint64 lessonId = 35)
    {
        holder().getLessonList(lessonId, &context, [this](const Json &items) {
            ++callbacks;
            given = items;
        });
    }

    // Loads `lessonId` and waits for its reply to be taken, whatever it was.
    bool load(qint64 lessonId = 35)
    {
        startLoad(lessonId);
        clock.advance(LessonProvider::loadDelay);
        const bool ok = settle("lessonGet");
        settleNotifications();
        return ok;
    }

    // Waits until no call of `func` is out or waiting.
    static bool settle(const char *func)
    {
        return QTest::qWaitFor(
            [func] { return SerialCalls::instance().pending(QString::fromLatin1(func)) == 0; }, 5000);
    }

    QObject context;
    int callbacks = 0;
    Json given;
};
