/*
 * Builds small lessons as JSON for the fake service to answer with, and opens an earlier lesson
 * page on them. A test makes the world first, passes a lesson from items() to serve(), then calls
 * openPage(), and openExplanation() if it needs the explanation video. The video and exercise
 * builders read the media server's address, so they work only between setUpWorld() and
 * tearDownWorld().
 */
#include "tests/support/earlier_player_fixture.h"

#include "pages/earlier/earlier_page_state.h"
#include "pages/earlier/explanation_player_state.h"
#include "platform/media/media_player.h"

QString EarlierPlayerFixture::setUpPlayers()
{
    MediaPlayer::setDefaultSettings({false, false, false});
    return MediaServer::missing();
}

void EarlierPlayerFixture::setUpWorld()
{
    media = std::make_unique<MediaServer>();
    world = std::make_unique<EarlierWorld>(service);
    mostPlayers = 0;
}

void EarlierPlayerFixture::tearDownWorld()
{
    // Objects waiting in deleteLater() go first, while the world and the media server still exist.
    deferredDeletes();
    world.reset();
    media.reset();
}

Json EarlierPlayerFixture::video(int id, const char *clip) const
{
    const std::string site = json::str(media->url(QString()));
    return {{"id", id},
            {"name", "视频"},
            {"type", "video"},
            {"duration", 12},
            {"ai_enable", true},
            {"question_id", std::to_string(id)},
            {"data", {{"site", site}, {"site_hd", site}, {"src", clip}}}};
}

Json EarlierPlayerFixture::exercise(int id) const
{
    const std::string site = json::str(media->url(QString()));
    Json question = {{"question_id", "7001"},
                     {"content", {{"type", "单选题"}, {"solution", "A"}, {"content", {{"caption", "?"}}}}},
                     {"question_video", Json::array({{{"site_hd", site},
                                                      {"src", "lesson3_hd.mp4"},
                                                      {"ai_enable", true},
                                                      {"question_id", "7001"}}})}};
    return {{"id", id},
            {"name", "练习"},
            {"type", "exercise"},
            {"total_time_limit", 60},
            {"data", Json::array({question})}};
}

Json EarlierPlayerFixture::activity(int id) const
{
    return {{"id", id}, {"name", "测验"}, {"type", "activity"}, {"data", Json::array()}};
}

Json EarlierPlayerFixture::items(const QString &kinds) const
{
    Json list = Json::array();
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        // Ids count from 1: "VEA" gives video 1, exercise 2 and activity 3. A letter other than V
        // or E makes an activity.
        const int id = int(i) + 1;
        list.push_back(kinds.at(i) == u'V' ? video(id) : kinds.at(i) == u'E' ? exercise(id) : activity(id));
    }
    return list;
}

void EarlierPlayerFixture::serve(const Json &items)
{
    service.answer(QStringLiteral("lessonGet"),
                   {{"id", 35}, {"list", Json::array({{{"id", 1}, {"name", "一"}, {"knowledges", items}}})}});
}

bool EarlierPlayerFixture::openPage(EarlierPageState &page)
{
    page.setLessonId(35);
    page.setPageViewAttached(true);
    QObject::connect(&page, &EarlierPageState::moveRequested, &page,
                     [p = &page](int index) { p->pageReported(index); });
    // The peak is sampled at each viewChanged. The slot captures the fixture, which must outlive
    // the page.
    QObject::connect(&page, &EarlierPageState::viewChanged, &page,
                     [this, p = &page] { mostPlayers = qMax(mostPlayers, p->filledSlots()); });
    page.start();
    QCoreApplication::processEvents();
    // Moving the world's clock past the load delay saves the test from sitting through it.
    world->clock.advance(LessonProvider::loadDelay);
    return QTest::qWaitFor([&page] { return page.slotCount() > 0; });
}

std::unique_ptr<ExplanationPlayerState> EarlierPlayerFixture::openExplanation(EarlierPageState &page,
                                                                              bool releasesOnRemoval)
{
    holder().showAnswers(0);
    holder().selectVideoExplanation(0, 0, 0);
    auto view = std::make_unique<ExplanationPlayerState>();
    view->setPageState(&page);
    view->setReleasesOnRemoval(releasesOnRemoval);
    // Item 0 has to be an exercise, since the path goes through its first question. The URL is set
    // before componentComplete(), as QML does with properties.
    view->setUrl(EarlierPageState::mediaUrl(holder().item(0)["data"][0]["question_video"][0]));
    view->componentComplete();
    return view;
}

void EarlierPlayerFixture::deferredDeletes()
{
    // processEvents() may leave deleteLater() objects alive, so their events are delivered by
    // type; the null receiver means every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
