#include "pages/earlier/lesson_new_page_state.h"

#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"

#include <QDebug>
#include <cmath>

LessonNewPageState::LessonNewPageState(QObject *parent) : EarlierPageState(parent) {}

LessonNewPageState::~LessonNewPageState() = default;

bool LessonNewPageState::preloadDue(qint64 bufferedMs, qint64 durationMs)
{
    if (bufferedMs <= 0 || durationMs <= 0)
        return false;
    const double percent = std::floor(double(bufferedMs) / double(durationMs) * 100.0 + 0.5);
    return percent > 49;
}

void LessonNewPageState::_initData()
{
    pauseOnChatFocus();
    loadIntoSlots([this] { _initController(0); });
}

MediaPlayer *LessonNewPageState::makePlayer(int index)
{
    auto *player = new MediaPlayer(this);
    // The slot is filled before the opening, so a second call for the item finds it taken.
    fillSlot(index, player);
    return player;
}

void LessonNewPageState::_initController(int index)
{
    if (index < 0 || index >= slotCount() || itemPlayer(index) || !isType(index, "video"))
        return;
    MediaPlayer *player = makePlayer(index);
    // Heard from the start; what a player no longer in its slot says is dropped.
    connect(player, &MediaPlayer::mediaLoaded, this, [this, index, player] {
        if (holds(index, player))
            player->setRate(holder().speed());
    });
    followPlayer(
        player, [this, index, player] { return holds(index, player); },
        [this, index] { return index == currentIndex(); });
    connect(player, &MediaPlayer::bufferedChanged, this, [this, index, player](qint64 buffered) {
        if (holds(index, player) && preloadDue(buffered, duration()))
            _preloadNextVideo(index);
    });
    player->open(mediaUrl(json::member(itemAt(index), "data")), true);
    qDebug().noquote() << QStringLiteral("controller==") + QString::number(slotCount());
}

void LessonNewPageState::_preloadNextVideo(int index)
{
    const int next = index + 1;
    if (next >= slotCount() || itemPlayer(next) || !isType(next, "video"))
        return;
    MediaPlayer *player = makePlayer(next);
    // Opened paused: its playing state counts once it is the one on screen.
    connect(player, &MediaPlayer::playingChanged, this, [this, next, player](bool playing) {
        if (holds(next, player) && next == currentIndex())
            setPlaying(playing);
    });
    connect(player, &MediaPlayer::positionChanged, this, [this, index, next, player](qint64 position) {
        // Told while it waits, too: it counts once it is the one on screen.
        if (!holds(next, player) || position <= 0 || next != currentIndex())
            return;
        setPosition(position);
        if (!itemPlayer(index)) {
            // On screen now: the slider takes the duration recorded while it waited.
            if (_preloadedDurations.contains(next))
                setDuration(_preloadedDurations.value(next));
        }
        _preloadNextVideo(next);
    });
    connect(player, &MediaPlayer::durationChanged, this, [this, next, player](qint64 value) {
        if (holds(next, player) && !_preloadedDurations.contains(next))
            _preloadedDurations.insert(next, value);
    });
    connect(player, &MediaPlayer::completedChanged, this, [this, next, player](bool completed) {
        if (completed && holds(next, player) && next == currentIndex())
            _handleVideoEnd();
    });
    player->open(mediaUrl(json::member(itemAt(next), "data")), false);
    qDebug().noquote() << QStringLiteral("预加载了第 ") + QString::number(next + 1) +
                              QStringLiteral(" 个视频");
}

void LessonNewPageState::startItemPlayers(int from, int to)
{
    if (to == from + 1 && itemPlayer(to)) {
        MediaPlayer *preloaded = itemPlayer(to);
        preloaded->setRate(holder().speed());
        preloaded->play();
        return;
    }
    releaseSlot(from + 1);
    _initController(to);
}

#include "moc_lesson_new_page_state.cpp"
