/*
 * Runs a lesson page from loading to leaving. start() makes the player and asks the holder for the
 * lesson; loaded() then builds the url lists, opens the playlist and resumes at the stored item.
 * Reports from the player are written into the holder, whose changed signal comes back through
 * holderChanged() to refresh the values QML reads. The holder has the current index, content kind
 * and open tab, so handlers change it first and then move the player to match. Once _left is set,
 * late load results and further attempts to leave do nothing.
 */
#include "pages/video/lesson_page_new_state.h"

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "components/toast.h"
#include "pages/video/lesson_player.h"
#include "platform/wake_lock.h"
#include "providers/lesson_new_provider.h"
#include "providers/login_provider.h"
#include "routes/navigator.h"
#include "utils/event_bus.h"
#include "utils/scheduler.h"
#include "utils/time_text.h"

#include <QDebug>
#include <QRegularExpression>
#include <cmath>

namespace {

// The static is built on first use, which avoids any dependence on initialisation order between
// source files. Returning a reference lets setPlayerFactory replace the stored factory.
LessonPageNewState::PlayerFactory &playerFactory()
{
    static LessonPageNewState::PlayerFactory factory;
    return factory;
}

QString typeOf(const Json &item)
{
    return json::text(json::member(item, "type"));
}

QString nameOf(const Json &item)
{
    return json::shown(json::member(item, "name"));
}

// Matches parts of a name, not whole names, so a numbered title such as "1.引入" still counts.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *word : words) {
        if (text.contains(QString::fromUtf16(word)))
            return true;
    }
    return false;
}

// Rounding happens before scaling, so the result is a multiple of 1000: 2.4 s gives 2000 and 2.5 s
// gives 3000.
qint64 wholeSecondsMs(double seconds)
{
    // Halves away from zero.
    return qint64(std::lround(seconds)) * 1000;
}

} // namespace

void LessonPageNewState::setPlayerFactory(PlayerFactory factory)
{
    playerFactory() = std::move(factory);
}

LessonPageNewState::LessonPageNewState(QObject *parent) : QObject(parent)
{
    connect(&holder(), &LessonNewProvider::changed, this, &LessonPageNewState::holderChanged);
    // The five signals named here are emitted directly by this class. The other shown values have
    // no emit of their own and reach QML through _told->tell().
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
    // Null until start() has made the player; playerChanged then makes QML read it again.
    return _player ? _player->mediaPlayer() : nullptr;
}

const Json &LessonPageNewState::current() const
{
    return holder().knowledgeItem(holder().currentIndex());
}

bool LessonPageNewState::currentIsVideo() const
{
    return typeOf(current()) == QLatin1String("video");
}

bool LessonPageNewState::isLast() const
{
    // With 5 items this is true from index 4 on. With none the bound is -1, so index 0 counts as
    // last and neither the next nor the continue button is offered.
    return holder().currentIndex() >= holder().itemCount() - 1;
}

void LessonPageNewState::resetCountdown()
{
    ProviderCreate::get<LoginProvider>()->resetCountdown();
}

// What the views show.

bool LessonPageNewState::isVideoContent() const
{
    const int kind = holder().contentKind();
    return kind == LessonNewProvider::VideoContent || kind == LessonNewProvider::ExerciseVideoContent;
}

QString LessonPageNewState::timeText() const
{
    return formatTime(holder().lessonPosition()) + QStringLiteral(" / ") +
           formatTime(holder().totalDuration());
}

QString LessonPageNewState::speedText() const
{
    return time_text::speedLabel(holder().videoSpeed());
}

// Also decides the AI type in aiTypeFor(), so a change to these words affects both the hands-up
// button and the chat.
bool LessonPageNewState::isHandsUpName(const QString &name)
{
    return containsAny(name, {u"引入", u"知识精讲", u"知识梳理", u"典例剖析"});
}

bool LessonPageNewState::handsUpShown() const
{
    return holder().itemCount() > 0 && isHandsUpName(nameOf(current()));
}

bool LessonPageNewState::continueShown() const
{
    if (holder().itemCount() == 0 || isLast())
        return false;
    const Json &item = current();
    // The flag must be present and exactly true; a missing one compares unequal. While an
    // explanation video covers the exercise the review does not count, though _showContinue can
    // still show the button.
    const bool reviewShown = typeOf(item) == QLatin1String("exercise") &&
                             json::member(item, "selectedRegardAnswer") == true &&
                             holder().contentKind() != LessonNewProvider::ExerciseVideoContent;
    return reviewShown || _showContinue;
}

bool LessonPageNewState::hasPrevious() const
{
    return holder().currentIndex() > 0;
}

bool LessonPageNewState::hasNext() const
{
    return !isLast();
}

bool LessonPageNewState::showLogo() const
{
    return holder().contentKind() == LessonNewProvider::VideoContent &&
           !json::shown(json::member(json::member(current(), "data"), "logo")).isEmpty();
}

bool LessonPageNewState::showTitleIcon() const
{
    return holder().contentKind() == LessonNewProvider::VideoContent && !titleIcon().isEmpty();
}

QString LessonPageNewState::titleIcon() const
{
    return pictureName(json::member(json::member(current(), "data"), "title_icon"));
}

QString LessonPageNewState::currentName() const
{
    return nameOf(current());
}

QString LessonPageNewState::formatTime(double seconds)
{
    return time_text::unpaddedMinutesSeconds(time_text::wholeSeconds(seconds));
}

QString LessonPageNewState::pictureName(const Json &value)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // Checked before get<std::string>(), which throws on a value of another type.
    if (!value.is_string())
        return {};
    const QString name = json::qs(value.get<std::string>());
    return plain.match(name).hasMatch() ? name : QString();
}

std::optional<int> LessonPageNewState::aiTypeFor(const QString &name, const QString &type)
{
    // The name is tested before the type, so an exercise called "典例剖析" gives 0, not 1.
    if (isHandsUpName(name))
        return 0;
    if (type == QLatin1String("exercise") || containsAny(name, {u"变式训练", u"课后小测", u"强化练习"}))
        return 1;
    return std::nullopt;
}

void LessonPageNewState::holderChanged()
{
    const int index = holder().currentIndex();
    const Json &item = current();
    // The holder has one signal for all its changes, position updates included, so the shown item
    // is compared with the cached one here. Index and kind are compared as well because two
    // neighbouring items could have equal content.
    const bool keyChanged = index != _shownIndex || holder().contentKind() != _shownKind;
    if (keyChanged || item != _shownItem) {
        _shownIndex = index;
        _shownItem = item;
        // The conversion to a variant map is done only when something differs, which keeps
        // frequent position updates from rebuilding the map and every binding on it.
        _currentItemMap = json::toVariant(item).toMap();
        Q_EMIT currentItemChanged();
    }
    if (keyChanged) {
        _shownKind = holder().contentKind();
        Q_EMIT contentKeyChanged();
    }
    _told->tell();
}

void LessonPageNewState::setShowContinue(bool show)
{
    if (_showContinue == show)
        return;
    _showContinue = show;
    // _showContinue lives in the page, not in the holder, so no changed signal follows and the
    // shown values must be told from here.
    _told->tell();
}

// Life of the page.

void LessonPageNewState::start()
{
    if (_started)
        return;
    _started = true;
    WakeLock::instance().enable();
    if (!_player) {
        // The player is made without a parent, so the page is its owner and deletes it in the
        // destructor. A factory set earlier takes the place of the default player.
        _player = playerFactory() ? playerFactory()(nullptr) : new MediaLessonPlayer;
        Q_EMIT playerChanged();
    }
    initData();
}

void LessonPageNewState::initData()
{
    holder().setLessonId(_lessonId);
    // Reset on each load, so that a retry does not keep an old id. It stays 0 when storage is not
    // ready or has no login stored.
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
    // The list can arrive after the student has left; going on would open a playlist for a page
    // that is closing.
    if (_left)
        return;
    // Both url lists must be filled before setVideo(), which picks one of them by resolution.
    holder().addVideoUrls();
    holder().addNoHDVideoUrls();
    setVideo(holder().currentIndex());
    // A lesson that starts on an exercise or a quiz shows it, with the player paused.
    if (!currentIsVideo()) {
        _player->pause();
        _resetExerciseSelect(holder().currentIndex());
    }
    // Comes last because it searches the loaded items and may move the player, which needs an open
    // playlist.
    getStudyPosition(_loginId, _lessonId);
}

void LessonPageNewState::setVideo(int index)
{
    // The start slot is taken from the first load only. A later load opens the playlist at the
    // same slot even if the current index has moved by then.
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
    // Qt keeps each connection made, so wiring again on a second load would deliver every report
    // twice.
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
    // Reports at 0, 40, 99 and 100 ms let through the first and the last. The validity test lets
    // the very first report pass, when there is no earlier time to measure from.
    if (_lastPositionPass.isValid() && _lastPositionPass.msecsTo(now) < positionThrottle.count())
        return;
    _lastPositionPass = now;
    holder().updatePosition(positionMs);
}

void LessonPageNewState::durationReported(qint64 durationMs)
{
    // A duration of 0 is dropped, so the holder keeps the last real one.
    if (durationMs != 0)
        holder().updateDuration(durationMs);
}

void LessonPageNewState::bufferingReported(bool buffering)
{
    if (buffering || _pendingSeekTime == 0)
        return;
    const qint64 at = wholeSecondsMs(_pendingSeekTime);
    // Cleared before the seek, so that buffering caused by this seek does not set off another one.
    _pendingSeekTime = 0;
    _player->seek(at);
}

void LessonPageNewState::completedReported(bool completed)
{
    if (!completed)
        return;
    // Done ahead of the lock test, so even a repeated report puts the position back to the start.
    holder().updatePosition(0);
    if (_completedLock)
        return;
    // Without the lock, a second report within the 1000 ms would be taken as the end of the next
    // item, and the lesson would skip one.
    _completedLock = true;
    _completedUnlock.start(this, completionLock, [this] { _completedLock = false; });
    const int index = holder().currentIndex();
    if (index < holder().itemCount() - 1) {
        // For a next item that is not a video, the player is paused before the index changes, so
        // its placeholder slot does not start to play.
        if (typeOf(holder().knowledgeItem(index + 1)) != QLatin1String("video"))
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
        // An item without an id gives an empty optional, which never equals the 0 used when
        // nothing is stored. The first match wins.
        if (json::integer(json::member(holder().knowledgeItem(j), "id")) == itemId) {
            found = j;
            break;
        }
    }
    // No match leaves the lesson on the item that loaded() has just set up.
    if (found < 0)
        return;
    _player->pause();
    if (typeOf(holder().knowledgeItem(found)) == QLatin1String("video")) {
        // The index is changed first because _nextVideo() takes its target from the holder.
        holder().changePage(found);
        _resetExerciseSelect(found);
        _nextVideo();
    } else {
        holder().changePage(found);
        // _nextVideo() would do this for a video; here the catalogue is brought to the item by
        // hand, with the player left paused from above.
        holder().videoAssociationCatalog(found);
        _resetExerciseSelect(found);
    }
}

// Ways to an item.

void LessonPageNewState::_nextVideo(double seektime)
{
    if (!_player)
        return;
    resetCountdown();
    holder().closeAi();
    const int index = holder().currentIndex();
    holder().videoAssociationCatalog(index);
    _resetExerciseSelect(index);
    setShowContinue(false);
    if (!currentIsVideo()) {
        _player->pause();
        return;
    }
    _player->jump(index);
    if (seektime != 0) {
        // The seek lands once the new slot has loaded, and once more when it stops buffering.
        _pendingSeekTime = seektime;
        const qint64 at = wholeSecondsMs(seektime);
        // The holder gets the target at once, so the shown time does not wait for the player's
        // next report.
        holder().updatePosition(at);
        _seekTo(at);
    }
}

void LessonPageNewState::_seekTo(qint64 positionMs)
{
    _player->seek(positionMs);
    if (!holder().isPlaying())
        _player->play();
}

void LessonPageNewState::_previousVideo()
{
    if (!_player)
        return;
    const int index = holder().currentIndex();
    holder().videoAssociationCatalog(index);
    _resetExerciseSelect(index);
    if (currentIsVideo())
        _player->jump(index);
    else
        _player->pause();
}

void LessonPageNewState::_resetExerciseSelect(int index)
{
    holder().changeContentKind(typeOf(holder().knowledgeItem(index)));
    holder().resetExerciseAndAi();
}

void LessonPageNewState::catalogChoice()
{
    if (!_player)
        return;
    // The item chosen in the catalogue is expected to be current already; only what belongs to the
    // previous one is reset here.
    resetCountdown();
    holder().resetExerciseAndAi();
    holder().updatePosition(0);
    _changItem();
}

void LessonPageNewState::_changItem()
{
    setShowContinue(false);
    if (currentIsVideo())
        _player->jump(holder().currentIndex());
    else
        _player->pause();
}

void LessonPageNewState::setSDVideo(qint64 positionMs)
{
    if (!_player || !_playlistBuilt)
        return;
    _playlist = holder().isHD() ? holder().videoUrls() : holder().noHDVideoUrls();
    // Reopening goes to the original start slot, not the current item, so the jump on the next
    // line is needed to return to it.
    _player->openPlaylist(_playlist, _playlistStart);
    _player->jump(holder().currentIndex());
    _resolutionSeek.start(this, resolutionSeekDelay, [this, positionMs] { _player->seek(positionMs); });
}

void LessonPageNewState::back()
{
    if (_left)
        return;
    // From an explanation video, back returns to the exercise and stays on the page. Nothing is
    // saved then; a further call leaves the lesson.
    if (holder().contentKind() == LessonNewProvider::ExerciseVideoContent) {
        holder().changeAI(false, 0);
        if (_player)
            _player->pause();
        holder().changeContentKind(QStringLiteral("exercise"));
        return;
    }
    holder().saveStudyPosition(_loginId, _lessonId);
    holder().resetData();
    leave();
}

void LessonPageNewState::leave()
{
    if (_left)
        return;
    // Set before the route is removed, so a call that comes back here during removal returns at
    // once.
    _left = true;
    if (_player)
        _player->pause();
    Navigator &navigator = Navigator::instance();
    if (_routeId != 0 && navigator.contains(_routeId))
        navigator.removeRoute(_routeId);
    else if (_routeId == 0)
        navigator.pop();
}

// The control row, the continue button and the side panel.

void LessonPageNewState::playTapped()
{
    // Play and pause travel as a named event on the bus, not as a call on _player.
    EventBus::instance().fireNamed(QStringLiteral("playOrPause"));
    if (holder().tabIndex() == 1) {
        holder().unfocusInput();
        holder().closeAi();
    }
}

void LessonPageNewState::aiContinue()
{
    playTapped();
}

void LessonPageNewState::handsUpTapped()
{
    if (!_player || holder().tabIndex() == 1 || holder().itemCount() == 0)
        return;
    _player->pause();
    holder().cleanAiData();
    holder().changeAI(true, json::integer(json::member(current(), "id")).value_or(0));
    holder().changeAiType(0);
    holder().changeTab();
}

void LessonPageNewState::speedTapped()
{
    holder().changeVideoSpeed();
    // The rate is read back from the holder, which is where the next speed is chosen.
    if (_player)
        _player->setRate(holder().videoSpeed());
}

void LessonPageNewState::resolutionTapped()
{
    resetCountdown();
    holder().changeVideoMode();
    if (holder().contentKind() == LessonNewProvider::VideoContent)
        setSDVideo(holder().position());
}

void LessonPageNewState::continueTapped()
{
    setShowContinue(false);
    // The catalogue tab is brought back before moving on, since the AI panel concerns the item
    // being left.
    if (holder().tabIndex() == 1)
        holder().setTabIndex(0);
    if (!isLast()) {
        holder().changePage(holder().currentIndex() + 1);
        _nextVideo();
    } else if (_player) {
        _player->pause();
    }
}

void LessonPageNewState::previousTapped()
{
    if (holder().currentIndex() <= 0)
        return;
    resetCountdown();
    holder().changePage(holder().currentIndex() - 1);
    _previousVideo();
}

void LessonPageNewState::nextTapped()
{
    if (isLast())
        return;
    resetCountdown();
    holder().changePage(holder().currentIndex() + 1);
    _nextVideo();
}

void LessonPageNewState::tabTapped(int index)
{
    if (index == 0) {
        holder().changeTab();
        return;
    }
    if (_player)
        _player->pause();
    const Json &item = current();
    // With the AI tab already open, the conversation is kept and only its type can change below.
    if (holder().tabIndex() != 1) {
        if (currentIsVideo()) {
            holder().cleanAiData();
            holder().changeAI(true, json::integer(json::member(item, "id")).value_or(0));
            holder().changeAiType(0);
            holder().changeTab();
        } else {
            Toast::show(this, QStringLiteral("嘘~AI老师还没就位呢"));
        }
    }
    if (const std::optional<int> type = aiTypeFor(nameOf(item), typeOf(item)))
        holder().changeAiType(*type);
}

// What the content views report.

void LessonPageNewState::quizFinished()
{
    setShowContinue(true);
}

void LessonPageNewState::toAi()
{
    // Only switches the tab; unlike handsUpTapped() it neither pauses the player nor empties the
    // conversation.
    holder().setTabIndex(1);
}

void LessonPageNewState::playExplanation(const QVariant &entry)
{
    playExplanation(
        json::fromVariant(entry.canConvert<QJSValue>() ? entry.value<QJSValue>().toVariant() : entry));
}

void LessonPageNewState::playExplanation(const Json &entry)
{
    resetCountdown();
    const bool hd = holder().isHD();
    const QString url =
        json::shown(json::member(entry, hd ? "site_hd" : "site")) + json::shown(json::member(entry, "src"));
    const QStringList hdUrls = holder().exerciseVideoUrls();
    const QStringList sdUrls = holder().exerciseNoHDVideoUrls();
    const int index = int((hd ? hdUrls : sdUrls).indexOf(url));
    // A video that is not in the list has no start index, so no dialog is opened and only a debug
    // line is written.
    if (index < 0) {
        qDebug().noquote() << "explanation video not among the exercise's videos:" << url;
        return;
    }
    const QString titleIcon = json::shown(json::member(entry, "title_icon"));
    QVariantMap properties;
    properties.insert(QStringLiteral("hdUrls"), hdUrls);
    properties.insert(QStringLiteral("sdUrls"), sdUrls);
    // The index was found in the list for the current resolution, so it has to be read together
    // with isHD.
    properties.insert(QStringLiteral("startIndex"), index);
    properties.insert(QStringLiteral("isHD"), hd);
    properties.insert(QStringLiteral("showTitle"), !titleIcon.isEmpty());
    properties.insert(QStringLiteral("titleIcon"), titleIcon);
    Navigator::instance().showDialog(QStringLiteral("ExerciseVideo"), properties, this);
}

#include "moc_lesson_page_new_state.cpp"
