/*
 * Works out what the frame of an earlier lesson page shows from the holder's items and the page's
 * own item index, slots and explanation players. The lesson is read through the holder on each
 * call, so a change there only refreshes the page model and emits viewChanged, upon which the
 * getters are read again. The content flag has a signal of its own, compared with the value last
 * told. Loading is queued once by start() and run again by retry(), while leave() takes the page
 * off the navigator at most once.
 */
#include "pages/earlier/earlier_page_state.h"

#include "base/provider_create.h"
#include "pages/earlier/earlier_page_model.h"
#include "pages/video/video_time_text.h"
#include "platform/html/picture_loader.h"
#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"
#include "routes/navigator.h"
#include "utils/time_text.h"

#include <QDateTime>
#include <cmath>

EarlierPageState::EarlierPageState(QObject *parent) : QObject(parent), _pages(new EarlierPageModel(this))
{
    connect(&holder(), &Provider::changed, this, &EarlierPageState::holderChanged);
    connect(this, &EarlierPageState::viewChanged, this, [this] {
        // viewChanged comes for many reasons, so the new value is checked against the one last
        // told: while a lesson keeps loading, repeated signals compare false with false and
        // nothing is emitted.
        if (const bool shown = contentShown(); shown != _contentShown) {
            _contentShown = shown;
            Q_EMIT contentShownChanged();
        }
    });
}

EarlierPageState::~EarlierPageState()
{
    // Set before any release, so a report arriving while players go can be told from one of an
    // open page. A derived destructor has already run by now: slots filled with players owned
    // elsewhere must be emptied there.
    _closed = true;
    releaseSlots();
    releaseExplanations();
    PictureLoader::instance().clear();
}

LessonProvider &EarlierPageState::holder() const
{
    return *ProviderCreate::get<LessonProvider>();
}

void EarlierPageState::setLessonId(qint64 id)
{
    if (_lessonId == id)
        return;
    _lessonId = id;
    Q_EMIT lessonIdChanged();
}

void EarlierPageState::setRouteIdValue(int id)
{
    // A negative id becomes 0, which leave() reads as "no route known": -1 is stored as 0 and the
    // page then leaves by a pop.
    const quint64 value = quint64(qMax(id, 0));
    if (_routeId == value)
        return;
    _routeId = value;
    Q_EMIT routeIdChanged();
}

void EarlierPageState::holderChanged()
{
    // The model goes first, so bindings that run on viewChanged find its rows up to date.
    _pages->refresh();
    Q_EMIT viewChanged();
}

// What is shown.

int EarlierPageState::itemCount() const
{
    return holder().itemCount();
}

bool EarlierPageState::isLoading() const
{
    return holder().isLoading();
}

bool EarlierPageState::showsNetError() const
{
    return readsError() && holder().isError();
}

const Json &EarlierPageState::itemAt(int index) const
{
    return holder().item(index);
}

bool EarlierPageState::isType(int index, const char *type) const
{
    return json::text(json::member(itemAt(index), "type")) == QLatin1String(type);
}

QString EarlierPageState::mediaUrl(const Json &data)
{
    // The two parts are joined as they are; a slash between them has to come from the data.
    return json::text(json::member(data, "site_hd")) + json::text(json::member(data, "src"));
}

QString EarlierPageState::speedLabel(double speed)
{
    return time_text::speedLabel(speed);
}

QString EarlierPageState::speedText() const
{
    return speedLabel(holder().speed());
}

QString EarlierPageState::timeText() const
{
    return VideoTimeText::_formatDuration(double(_position)) + QStringLiteral(" / ") +
           VideoTimeText::_formatDuration(double(_duration));
}

double EarlierPageState::sliderMaximum() const
{
    // At least 1, so the slider has a range before a duration is reported: a duration of 0 gives 0
    // to 1.
    return double(qMax<qint64>(_duration, 1));
}

double EarlierPageState::sliderValue() const
{
    // A position can run ahead of the known duration: 61000 of 60000 shows as 60000, and 5000 with
    // no duration yet as 1.
    return qBound(0.0, double(_position), sliderMaximum());
}

std::optional<std::pair<int, int>> EarlierPageState::openVideo(int index) const
{
    const Json &item = itemAt(index);
    if (!isType(index, "exercise") || json::member(item, "selectedRegardAnswer") != true)
        return std::nullopt;
    const Json &questions = json::member(item, "data");
    if (!questions.is_array())
        return std::nullopt;
    std::optional<std::pair<int, int>> chosen;
    // The search doesn't stop at a match, so a later one replaces it: marks at (0, 1) and (2, 0)
    // give (2, 0).
    for (size_t q = 0; q < questions.size(); ++q) {
        const Json &videos = json::member(questions[q], "question_video");
        // The array test sits in the loop condition, so a question without a video list is passed
        // over and the following ones are still searched.
        for (size_t v = 0; videos.is_array() && v < videos.size(); ++v) {
            if (json::member(videos[v], "sVideoE") == true)
                chosen = std::make_pair(int(q), int(v));
        }
    }
    return chosen;
}

bool EarlierPageState::explanationOpen() const
{
    return openVideo(_currentIndex).has_value();
}

bool EarlierPageState::answerTabsShown() const
{
    return itemCount() > 0 && isType(_currentIndex, "exercise") &&
           json::member(itemAt(_currentIndex), "selectedRegardAnswer") == true && !explanationOpen();
}

bool EarlierPageState::contentShown() const
{
    // The slots must exist as well, because the holder can finish loading before they are made. A
    // lesson without items keeps an empty slot list and so shows no content.
    return hasContent() && !isLoading() && !_controllers.empty();
}

bool EarlierPageState::playerShown() const
{
    return isType(_currentIndex, "video") || !_explanationControllers.isEmpty();
}

bool EarlierPageState::sliderShown() const
{
    return hasContent() && playerShown();
}

bool EarlierPageState::actionRowShown() const
{
    return !_controllers.empty() && _currentIndex < int(_controllers.size());
}

bool EarlierPageState::continueShown() const
{
    return isType(_currentIndex, "exercise") &&
           json::member(itemAt(_currentIndex), "selectedRegardAnswer") == true && !explanationOpen();
}

bool EarlierPageState::stepsShown() const
{
    // Asks for the explanation players the page holds, where continueShown() asks for the marks in
    // the item's data; the two need not turn at the same moment.
    return (isType(_currentIndex, "video") || isType(_currentIndex, "exercise")) &&
           _explanationControllers.isEmpty();
}

void EarlierPageState::setPageViewAttached(bool attached)
{
    if (_pageViewAttached == attached)
        return;
    _pageViewAttached = attached;
    Q_EMIT viewChanged();
}

// Life of the page.

void EarlierPageState::start()
{
    if (_started)
        return;
    // Never reset, so later calls do nothing and only retry() loads again. The queued call has
    // this object as its context and is dropped if the page is destroyed first.
    _started = true;
    releaseExplanations();
    // After the first frame: the page shows before the lesson is asked for.
    QMetaObject::invokeMethod(
        this, [this] { _initData(); }, Qt::QueuedConnection);
}

void EarlierPageState::retry()
{
    _initData();
}

void EarlierPageState::closePage()
{
    leave();
}

void EarlierPageState::leave()
{
    if (_left)
        return;
    // Marked before navigating: without a route id, a second call would pop the page underneath.
    _left = true;
    Navigator &navigator = Navigator::instance();
    // With id 7 on the stack, that route is removed wherever it stands. With id 7 already gone
    // nothing happens, since a pop would take away another page.
    if (_routeId != 0 && navigator.contains(_routeId))
        navigator.removeRoute(_routeId);
    else if (_routeId == 0)
        navigator.pop();
}

#include "moc_earlier_page_state.cpp"
