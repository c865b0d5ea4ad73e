#pragma once

// What the lesson holder's tests share: the sign-in tests' fake service and world (clock,
// settings, every singleton reset), a small lesson, and loading it into the holder.

#include "base/provider_create.h"
#include "providers/lesson_new_provider.h"
#include "tests/support/login_fixture.h"

#include <QCoreApplication>

using namespace std::chrono_literals;

// Two chapters of six items: a video of 100 s, an exercise of 120 s (two questions, the first
// with two explanation videos, the second without "question_video"), a video whose AI id is
// empty; then a quiz of 45 s, an exercise of 60 s (three questions with a video each) and a
// video left out of the catalogue.
inline Json fixtureLesson()
{
    return Json::parse(R"({"id": 35, "list": [
      {"id": 10, "name": "一、新知", "duration": 420, "knowledges": [
        {"id": 801, "name": "引入：勾股定理", "type": "video", "duration": 100, "ai_enable": true,
         "question_id": "9001", "data": {"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "a.mp4",
         "title_icon": "intro", "logo": "kalvo"}},
        {"id": 802, "name": "变式训练", "type": "exercise", "duration": 120, "total_time_limit": 180,
         "ai_enable": true, "question_id": 9002, "data": [
          {"question_id": "7001", "ai_enable": true, "question_video": [
            {"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "e1.mp4", "ai_enable": true, "question_id": "7001"},
            {"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "e2.mp4", "ai_enable": false, "question_id": "7001"}],
           "content": {"type": "单选题", "solution": "B"}},
          {"question_id": "7002", "ai_enable": true, "content": {"type": "填空题"}}]},
        {"id": 803, "name": "知识精讲：勾股定理的证明", "type": "video", "duration": 200, "ai_enable": true,
         "question_id": "", "data": {"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "b.mp4"}}]},
      {"id": 11, "name": "二、练习", "duration": 185, "knowledges": [
        {"id": 804, "name": "课后小测", "type": "activity", "duration": 45, "data": [{"question_id": "7101"}]},
        {"id": 805, "name": "强化练习", "type": "exercise", "duration": 60, "ai_enable": true, "question_id": "abc",
         "data": [
          {"question_id": "7201", "question_video": [{"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "f1.mp4"}]},
          {"question_id": "7202", "question_video": [{"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "f2.mp4"}]},
          {"question_id": "7203", "question_video": [{"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "f3.mp4"}]}]},
        {"id": 806, "name": "知识梳理", "type": "video", "duration": 80, "is_exercise": true,
         "data": {"site": "http://m/sd/", "site_hd": "http://m/hd/", "src": "c.mp4"}}]}
    ]})");
}

// A lesson of one chapter and two videos.
inline Json shortLesson()
{
    return Json::parse(R"({"list": [{"id": 1, "name": "只有一章", "duration": 90, "knowledges": [
        {"id": 901, "name": "引入", "type": "video", "duration": 50, "data": {"site": "http://s/", "site_hd": "http://h/", "src": "x.mp4"}},
        {"id": 902, "name": "知识精讲", "type": "video", "duration": 40, "data": {"site": "http://s/", "site_hd": "http://h/", "src": "y.mp4"}}]}]})");
}

// One test's surroundings, with the lesson holder of the run.
struct LessonWorld : SignInWorld
{
    explicit LessonWorld(SignInService &service) : SignInWorld(service)
    {
        service.answer(QStringLiteral("lessonGet"), fixtureLesson());
    }

    LessonNewProvider &holder() { return *ProviderCreate::get<LessonNewProvider>(); }

    // Lets the holder's notification (and the models' refresh) go out.
    static void settleNotifications()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Starts a visit of `lessonId` as the page does and waits for its lesson; false when it did not
    // come.
    bool load(qint64 lessonId = 35)
    {
        loaded = false;
        holder().setLessonId(lessonId);
        holder().getLessonList(lessonId, &context, [this](const Json &) { loaded = true; });
        clock.advance(LessonNewProvider::loadDelay);
        const bool ok = QTest::qWaitFor([this] { return loaded; }, 5000);
        settleNotifications();
        return ok;
    }

    // Starts a visit and waits until its reply has been taken, whatever it was.
    bool loadAndFail(qint64 lessonId = 35)
    {
        holder().setLessonId(lessonId);
        holder().getLessonList(lessonId, &context, [this](const Json &) { loaded = true; });
        clock.advance(LessonNewProvider::loadDelay);
        const bool ok = QTest::qWaitFor([this] { return holder().loadFailed(); }, 5000);
        settleNotifications();
        return ok;
    }

    QObject context;
    bool loaded = false;
};
