#include "pages/video/lesson_page_new_state.h"

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "pages/video/lesson_page_new_items.h"
#include "pages/video/lesson_player.h"
#include "platform/wake_lock.h"
#include "providers/lesson_new_provider.h"
#include "providers/login_provider.h"
#include "utils/scheduler.h"

namespace {

LessonPageNewState::PlayerFactory &playerFactory()
{
    static LessonPageNewState::PlayerFactory factory;
    return factory;
}

} // namespace

void LessonPageNewState::setPlayerFactory(PlayerFactory factory)
{
    playerFactory() = std::move(factory);
}

LessonPageNewState::LessonPageNewState(QObject *parent) : QObject(parent)
{
    connect(&holder(), &LessonNewProvider::changed, this, &LessonPageNewState::holderChanged);
    _told.emplace(this, std::initializer_list<const char *>{"lessonIdChanged()", "routeIdChanged()",
                                                            "playerChanged()", "currentItemChanged()",
                                                            "contentKeyChanged()"});
}

LessonPageNewState::~LessonPageNewState()
{
    // The player goes with the page, however it is left; its timers die with it.
    delete _player;
}

LessonNewProvider &LessonPageNewState::holder() const
{
    return *ProviderCreate::get<LessonNewProvider>();
}

void LessonPageNewState::setLessonId(qint64 id)
{
    if (_lessonId == id)
        return;
    _lessonId = id;
    Q_EMIT lessonIdChanged();
}

void LessonPageNewState::setRouteId(quint64 id)
{
    if (_routeId == id)
        return;
    _routeId = id;
    Q_EMIT routeIdChanged();
}

MediaPlayer *LessonPageNewState::mediaPlayer() const
{
    return _player ? _player->mediaPlayer() : nullptr;
}

const Json &LessonPageNewState::current() const
{
    return holder().knowledgeItem(holder().currentIndex());
}

bool LessonPageNewState::currentIsVideo() const
{
    return lesson_items::typeOf(current()) == QLatin1String("video");
}

bool LessonPageNewState::isLast() const
{
    return holder().currentIndex() >= holder().itemCount() - 1;
}

void LessonPageNewState::resetCountdown()
{
    ProviderCreate::get<LoginProvider>()->resetCountdown();
}

// Life of the page.

void LessonPageNewState::start()
{
    if (_started)
        return;
    _started = true;
    WakeLock::instance().enable();
    if (!_player) {
        _player = playerFactory() ? playerFactory()(nullptr) : new MediaLessonPlayer;
        Q_EMIT playerChanged();
    }
    initData();
}

void LessonPageNewState::initData()
{
    holder().setLessonId(_lessonId);
    _loginId = 0;
    if (StorageService::isInitialized())
        _loginId = StorageService::sp().getInt(QStringLiteral("loginId")).value_or(0);
    holder().getLessonList(_lessonId, this, [this](const Json &) { loaded(); });
}

void LessonPageNewState::retry()
{
    if (_left)
        return;
    initData();
}

void LessonPageNewState::closeFailed()
{
    holder().resetData();
    leave();
}

void LessonPageNewState::loaded()
{
    if (_left)
        return;
    holder().addVideoUrls();
    holder().addNoHDVideoUrls();
    setVideo(holder().currentIndex());
    // A lesson that starts on an exercise or a quiz shows it, with the player paused.
    if (!currentIsVideo()) {
        _player->pause();
        _resetExerciseSelect(holder().currentIndex());
    }
    getStudyPosition(_loginId, _lessonId);
}

void LessonPageNewState::setVideo(int index)
{
    if (!_playlistBuilt) {
        _playlistBuilt = true;
        _playlistStart = index;
    }
    _playlist = holder().isHD() ? holder().videoUrls() : holder().noHDVideoUrls();
    _initPlayer();
    _player->openPlaylist(_playlist, _playlistStart);
    // The speed the student chose last is the one the player plays at.
    _player->setRate(holder().videoSpeed());
}

void LessonPageNewState::_initPlayer()
{
    _player->setPlaylistModeNone();
    if (_playerWired)
        return;
    _playerWired = true;
    connect(_player, &LessonPlayer::playingChanged, this, &LessonPageNewState::playingReported);
    connect(_player, &LessonPlayer::positionChanged, this, &LessonPageNewState::positionReported);
    connect(_player, &LessonPlayer::completedChanged, this, &LessonPageNewState::completedReported);
    connect(_player, &LessonPlayer::durationChanged, this, &LessonPageNewState::durationReported);
    connect(_player, &LessonPlayer::bufferingChanged, this, &LessonPageNewState::bufferingReported);
    // Errors of the player are not shown.
}

void LessonPageNewState::playingReported(bool playing)
{
    holder().togglePlay(playing);
    // Playback always brings the catalogue back; the position updates show it.
    if (playing && holder().tabIndex() == 1)
        holder().setTabIndex(0);
}

void LessonPageNewState::positionReported(qint64 positionMs)
{
    // Leading edge only: the first report of a quiet spell passes and opens a 100 ms window.
    const QDateTime now = Scheduler::instance().now();
    if (_lastPositionPass.isValid() && _lastPositionPass.msecsTo(now) < positionThrottle.count())
        return;
    _lastPositionPass = now;
    holder().updatePosition(positionMs);
}

void LessonPageNewState::durationReported(qint64 durationMs)
{
    if (durationMs != 0)
        holder().updateDuration(durationMs);
}

void LessonPageNewState::bufferingReported(bool buffering)
{
    if (buffering || _pendingSeekTime == 0)
        return;
    const qint64 at = lesson_items::wholeSecondsMs(_pendingSeekTime);
    _pendingSeekTime = 0;
    _player->seek(at);
}

void LessonPageNewState::completedReported(bool completed)
{
    if (!completed)
        return;
    holder().updatePosition(0);
    if (_completedLock)
        return;
    _completedLock = true;
    _completedUnlock.start(this, completionLock, [this] { _completedLock = false; });
    const int index = holder().currentIndex();
    if (index < holder().itemCount() - 1) {
        if (lesson_items::typeOf(holder().knowledgeItem(index + 1)) != QLatin1String("video"))
            _player->pause();
        holder().changePage(index + 1);
        _nextVideo();
    } else {
        _player->pause();
    }
}

void LessonPageNewState::getStudyPosition(qint64 loginId, qint64 lessonId)
{
    holder().readStudyPositions(loginId);
    const qint64 itemId = holder().studyPositionItemId(lessonId).value_or(0);
    int found = -1;
    for (int j = 0; j < holder().itemCount(); ++j) {
        if (json::integer(json::member(holder().knowledgeItem(j), "id")) == itemId) {
            found = j;
            break;
        }
    }
    if (found < 0)
        return;
    _player->pause();
    if (lesson_items::typeOf(holder().knowledgeItem(found)) == QLatin1String("video")) {
        holder().changePage(found);
        _resetExerciseSelect(found);
        _nextVideo();
    } else {
        holder().changePage(found);
        holder().videoAssociationCatalog(found);
        _resetExerciseSelect(found);
    }
}

#include "moc_lesson_page_new_state.cpp"
