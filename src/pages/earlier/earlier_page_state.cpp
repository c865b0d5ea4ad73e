#include "pages/earlier/earlier_page_state.h"

#include "base/provider_create.h"
#include "pages/earlier/earlier_page_model.h"
#include "pages/video/video_time_text.h"
#include "platform/html/picture_loader.h"
#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"
#include "routes/navigator.h"
#include "utils/scheduler.h"

#include <QDateTime>
#include <QDebug>
#include <cmath>

EarlierPageState::EarlierPageState(QObject *parent) : QObject(parent), _pages(new EarlierPageModel(this))
{
    connect(&holder(), &Provider::changed, this, &EarlierPageState::holderChanged);
    connect(this, &EarlierPageState::viewChanged, this, [this] {
        if (const bool shown = contentShown(); shown != _contentShown) {
            _contentShown = shown;
            Q_EMIT contentShownChanged();
        }
    });
}

EarlierPageState::~EarlierPageState()
{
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
    const quint64 value = quint64(qMax(id, 0));
    if (_routeId == value)
        return;
    _routeId = value;
    Q_EMIT routeIdChanged();
}

void EarlierPageState::holderChanged()
{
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
    return json::text(json::member(data, "site_hd")) + json::text(json::member(data, "src"));
}

QString EarlierPageState::speedLabel(double speed)
{
    if (speed == 1.25)
        return QStringLiteral("1.25x");
    if (speed == 1.5)
        return QStringLiteral("1.5x");
    if (speed == 0.75)
        return QStringLiteral("0.75x");
    return QStringLiteral("1.0x");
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
    return double(qMax<qint64>(_duration, 1));
}

double EarlierPageState::sliderValue() const
{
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
    for (size_t q = 0; q < questions.size(); ++q) {
        const Json &videos = json::member(questions[q], "question_video");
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

// Players.

MediaPlayer *EarlierPageState::itemPlayer(int index) const
{
    if (index < 0 || index >= int(_controllers.size()))
        return nullptr;
    return _controllers[size_t(index)];
}

int EarlierPageState::filledSlots() const
{
    int filled = 0;
    for (const auto &slot : _controllers)
        filled += slot ? 1 : 0;
    return filled;
}

MediaPlayer *EarlierPageState::explanationPlayer() const
{
    return _explanationControllers.isEmpty() ? nullptr : _explanationControllers.first().data();
}

MediaPlayer *EarlierPageState::shownController() const
{
    if (_controllers.empty() && _explanationControllers.isEmpty())
        return nullptr;
    if (explanationOpen() && !_explanationControllers.isEmpty())
        return _explanationControllers.first();
    return itemPlayer(_currentIndex);
}

void EarlierPageState::releasePlayer(MediaPlayer *player)
{
    if (!player)
        return;
    disconnect(player, nullptr, this, nullptr);
    player->release();
    // Not now: the player may be telling us something at this very moment.
    player->deleteLater();
}

void EarlierPageState::releaseSlot(int index)
{
    if (index < 0 || index >= int(_controllers.size()) || !_controllers[size_t(index)])
        return;
    MediaPlayer *player = _controllers[size_t(index)];
    _controllers[size_t(index)] = nullptr;
    releasePlayer(player);
    _pages->playersChanged(index, index);
    slotsChanged();
}

void EarlierPageState::releaseSlots()
{
    for (size_t i = 0; i < _controllers.size(); ++i)
        releasePlayer(std::exchange(_controllers[i], nullptr));
    _controllers.clear();
}

void EarlierPageState::fillSlot(int index, MediaPlayer *player)
{
    if (index < 0 || index >= int(_controllers.size()))
        return;
    if (_controllers[size_t(index)] != player)
        releasePlayer(_controllers[size_t(index)]);
    player->setParent(this);
    _controllers[size_t(index)] = player;
    _pages->playersChanged(index, index);
    slotsChanged();
}

void EarlierPageState::slotsChanged()
{
    _pages->refresh();
    Q_EMIT viewChanged();
}

void EarlierPageState::releaseExplanations()
{
    const bool had = !_explanationControllers.isEmpty();
    for (const QPointer<MediaPlayer> &player : std::exchange(_explanationControllers, {}))
        releasePlayer(player);
    _explanationPause.cancel();
    if (had && !_closed)
        Q_EMIT viewChanged();
}

void EarlierPageState::onController(MediaPlayer *player)
{
    releaseExplanations();
    if (!player || _closed)
        return;
    // Ours from now on: released when the explanation closes, and at the page's end at last.
    player->setParent(this);
    _explanationControllers.append(player);
    Q_EMIT viewChanged();
}

void EarlierPageState::setPlaying(bool playing)
{
    if (_isPlaying == playing)
        return;
    _isPlaying = playing;
    Q_EMIT playbackChanged();
}

void EarlierPageState::setPosition(qint64 position)
{
    if (_position == position)
        return;
    _position = position;
    Q_EMIT playbackChanged();
}

void EarlierPageState::setDuration(qint64 duration)
{
    if (_duration == duration)
        return;
    _duration = duration;
    Q_EMIT playbackChanged();
}

void EarlierPageState::_updatePlaying(bool playing)
{
    setPlaying(playing);
}

void EarlierPageState::_updatePosition(qint64 position)
{
    setPosition(position);
}

void EarlierPageState::_updateTotalDuration(qint64 duration)
{
    setDuration(duration);
}

// Life of the page.

void EarlierPageState::start()
{
    if (_started)
        return;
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
    _left = true;
    Navigator &navigator = Navigator::instance();
    if (_routeId != 0 && navigator.contains(_routeId))
        navigator.removeRoute(_routeId);
    else if (_routeId == 0)
        navigator.pop();
}

// The frame's controls.

void EarlierPageState::followChat(int index)
{
    const Json &item = itemAt(index);
    const Json &enabled = json::member(item, "ai_enable");
    const Json &questionId = json::member(item, "question_id");
    const auto empty = [](const Json &value) {
        return value.is_null() || (value.is_string() && value.get<std::string>().empty());
    };
    const std::optional<qint64> id = json::integer(questionId);
    if (empty(enabled) || empty(questionId) || !id) {
        holder().changeAI(false, 0);
        return;
    }
    holder().changeAI(enabled == true || json::isNumber(enabled, 1), *id);
}

void EarlierPageState::resetExercise(int index)
{
    if (!isType(index, "exercise"))
        return;
    holder().resetExercise(index);
    holder().resetAnswerTab();
}

void EarlierPageState::_resetExerciseSelect(int index)
{
    if (index < 0 || index >= itemCount())
        return;
    followChat(index);
    resetExercise(index);
}

bool EarlierPageState::requestMove(int index, bool animated)
{
    if (!_pageViewAttached || index < 0 || index >= itemCount() || index >= int(_controllers.size()))
        return false;
    Q_EMIT moveRequested(index, animated);
    return true;
}

void EarlierPageState::_nextVideo()
{
    if (!nextActive() || !_pageViewAttached || _currentIndex + 1 >= int(_controllers.size()))
        return;
    const int target = _currentIndex + 1;
    // Ready before the page view starts its move: the page it builds shows the item as it is.
    _resetExerciseSelect(target);
    requestMove(target, true);
}

void EarlierPageState::_previousVideo()
{
    if (!previousActive() || !_pageViewAttached || _currentIndex - 1 >= int(_controllers.size()))
        return;
    const int target = _currentIndex - 1;
    _resetExerciseSelect(target);
    requestMove(target, true);
}

void EarlierPageState::previousTapped()
{
    _previousVideo();
}

void EarlierPageState::nextTapped()
{
    _nextVideo();
}

void EarlierPageState::continueTapped()
{
    _nextVideo();
}

void EarlierPageState::backTapped()
{
    const int index = _currentIndex;
    if (!explanationOpen()) {
        leave();
        return;
    }
    // Closes the explanation: every open video of the item is marked closed, and the chat
    // follows each as the student had chosen it.
    Json item = itemAt(index);
    std::vector<Json> closed;
    for (Json &question : item["data"]) {
        if (!question.is_object() || !question["question_video"].is_array())
            continue;
        for (Json &video : question["question_video"]) {
            if (video.is_object() && video["sVideoE"] == true) {
                video["sVideoE"] = false;
                closed.push_back(video);
            }
        }
    }
    holder().changeVideoUrls(index, item);
    for (const Json &video : closed) {
        const std::optional<qint64> id = json::integer(json::member(video, "question_id"));
        if (id)
            holder().changeAI(json::member(video, "ai_enable") == true, *id);
        else
            holder().changeAI(false, 0);
    }
    releaseExplanations();
}

void EarlierPageState::catalogChoice()
{
    const int chosen = holder().currentIndex();
    if (chosen != _currentIndex) {
        // A choice while the lesson loads, or of an item the pages do not hold, moves nothing.
        if (!requestMove(chosen, false))
            return;
        _handlePageChange(chosen);
        followChat(_currentIndex);
    }
    resetExercise(_currentIndex);
    releaseExplanations();
}

void EarlierPageState::speedTapped()
{
    holder().changeVideoSpeed();
    if (MediaPlayer *player = shownController())
        player->setRate(holder().speed());
}

void EarlierPageState::sliderMoved(double value)
{
    if (writesDiagnostics()) {
        qDebug().noquote() << QStringLiteral("获取当前时间拖动位置 ") + QString::number(value);
        qDebug().noquote() << QStringLiteral("获取当前时间拖动时间 ") +
                                  QString::number(Scheduler::instance().now().toMSecsSinceEpoch());
    }
    MediaPlayer *player = shownController();
    if (!player)
        return;
    _seekTo(qRound64(value), player);
}

void EarlierPageState::_togglePlayPause(MediaPlayer *controller)
{
    if (!controller)
        return;
    if (_isPlaying)
        controller->pause();
    else
        controller->play();
}

void EarlierPageState::_seekTo(qint64 position, MediaPlayer *controller)
{
    if (!controller)
        return;
    controller->seek(position);
    if (writesDiagnostics())
        qDebug().noquote() << QStringLiteral("获取当前时间拖动后时间 ") +
                                  QString::number(Scheduler::instance().now().toMSecsSinceEpoch());
    if (!_isPlaying)
        controller->play();
}

void EarlierPageState::_pause()
{
    MediaPlayer *player = explanationPlayer();
    // The end is told more than once (the last position, then the end): one rewind and one
    // delayed pause for it.
    if (!player || _explanationPause.isActive())
        return;
    player->seek(0);
    // At its end the player stands paused whatever was reported last: the rewind plays.
    player->play();
    _explanationPause.start(this, explanationPauseDelay, [this] {
        if (MediaPlayer *still = explanationPlayer())
            still->pause();
    });
}

void EarlierPageState::pageReported(int index)
{
    _handlePageChange(index);
}

void EarlierPageState::_handlePageChange(int index)
{
    if (releasesExplanationOnPageChange())
        releaseExplanations();
    if (index == _currentIndex || index < 0 || index >= itemCount() || index >= int(_controllers.size()))
        return;
    if (marksCatalogOnPageChange())
        holder().videoAssociationCatalog(index);
    const int from = _currentIndex;
    leaveItemPlayers(from);
    _currentIndex = index;
    Q_EMIT viewChanged();
    startItemPlayers(from, index);
}

void EarlierPageState::_handleVideoEnd()
{
    qDebug().noquote() << QStringLiteral("播放完，切换下一页");
    if (_currentIndex < itemCount() - 1 && _currentIndex < slotCount() - 1)
        _nextVideo();
}

void EarlierPageState::loadIntoSlots(std::function<void()> started)
{
    holder().initAI();
    releaseSlots();
    slotsChanged();
    holder().getLessonList(lessonId(), this, [this, started = std::move(started)](const Json &items) {
        releaseSlots();
        _controllers.resize(items.size());
        slotsChanged();
        started();
    });
}

void EarlierPageState::pauseOnChatFocus()
{
    if (std::exchange(_chatFocusHeard, true))
        return;
    connect(&holder(), &LessonProvider::inputFocusChanged, this, [this] {
        if (holder().inputFocus())
            chatFocused();
    });
}

void EarlierPageState::chatFocused()
{
    if (MediaPlayer *player = itemPlayer(currentIndex()); player && isPlaying())
        player->pause();
    if (MediaPlayer *player = explanationPlayer(); player && isPlaying())
        player->pause();
}

bool EarlierPageState::holds(int index, MediaPlayer *player) const
{
    return !_closed && player && itemPlayer(index) == player;
}

#include "moc_earlier_page_state.cpp"
