/*
 * Runs the earlier lesson page on players that a pool makes and releases, with the base class's
 * slots as a mirror of that pool. A loaded lesson rebuilds the playlist, the slots and the pool;
 * after that a page change has the pool adjust its players, copies them into the slots and follows
 * the current one, in that order. Reports reach the page only from the player of the current item.
 */
#include "pages/earlier/lesson_list_page_new_state.h"

#include "pages/earlier/earlier_page_model.h"
#include "pages/earlier/player_pool.h"
#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"

#include <QDebug>

LessonListPageNewState::LessonListPageNewState(QObject *parent)
    : EarlierPageState(parent), _pool(new PlayerPool(this)), _videoController(new MediaPlayer(this))
{
    qDebug().noquote() << QStringLiteral("intiiiii");
    // Connected before the pool is given items, so each player it announces gets its listener.
    connect(_pool, &PlayerPool::playerMade, this, &LessonListPageNewState::listenTo);
    _setupPlayerListeners();
}

LessonListPageNewState::~LessonListPageNewState()
{
    // From here isShown() is false, so what the pool's players report while being disposed of no
    // longer changes the page.
    _closed = true;
    // The slots only show the pool's players: the pool releases them.
    for (auto &slot : _controllers)
        slot = nullptr;
    // The slots are null by now, so the base destructor's releaseSlots() finds none of these
    // players to release a second time.
    _pool->disposeAll();
    _videoController->release();
}

void LessonListPageNewState::_setupPlayerListeners()
{
    // Never started, the shared player reports nothing that the page would show.
    connect(_videoController, &MediaPlayer::playingChanged, this,
            [] { qDebug().noquote() << QStringLiteral("isPlayingisPlayingisPlayingisPlaying"); });
    connect(_videoController, &MediaPlayer::completedChanged, this,
            [] { qDebug().noquote() << QStringLiteral("completedcompletedcompleted"); });
    connect(_videoController, &MediaPlayer::bufferingChanged, this,
            [] { qDebug().noquote() << QStringLiteral("bufferingbufferingbufferingbuffering"); });
}

void LessonListPageNewState::_initData()
{
    pauseOnChatFocus();
    holder().initAI();
    holder().getLessonList(lessonId(), this, [this](const Json &items) {
        _buildPlaylistAndIndex(items);
        lessonItems = items;
        for (auto &slot : _controllers)
            slot = nullptr;
        _pool->disposeAll();
        // Sized before _initPlayers(), because syncSlots() walks only existing slots. A retry
        // passes here too, replacing the slots of the previous load.
        _controllers.assign(items.size(), nullptr);
        slotsChanged();
        _initPlayers();
    });
}

void LessonListPageNewState::chatFocused()
{
    if (!isPlaying())
        return;
    if (MediaPlayer *player = shownController())
        player->pause();
}

void LessonListPageNewState::_buildPlaylistAndIndex(const Json &items)
{
    _playlist.clear();
    playlistItemIndexes_.clear();
    // The two lists run in parallel, linking a playlist position to its lesson item: video,
    // exercise, video gives indexes 0 and 2, so playlist entry 1 is item 2.
    for (size_t i = 0; i < items.size(); ++i) {
        if (json::text(json::member(items[i], "type")) != QLatin1String("video"))
            continue;
        _playlist.append(mediaUrl(json::member(items[i], "data")));
        playlistItemIndexes_.append(int(i));
    }
}

void LessonListPageNewState::_initPlayers()
{
    _pool->setItems(PlayerPool::itemsOf(lessonItems));
    _pool->initPlayers(currentIndex());
    syncSlots();
    followCurrent();
}

void LessonListPageNewState::_managePlayers()
{
    // The order matters: the slots copy what the pool has just settled, and followCurrent() then
    // reads the player of the new item.
    _pool->managePlayers(currentIndex());
    syncSlots();
    followCurrent();
}

void LessonListPageNewState::startItemPlayers(int, int)
{
    // The arguments aren't needed, as currentIndex() is already the new item when this step runs.
    _managePlayers();
}

void LessonListPageNewState::syncSlots()
{
    // Rows are told one by one, the slots as a whole once. With videos throughout, a move from
    // item 4 to 5 empties slot 2 and fills slot 7: two row changes, one slotsChanged().
    bool changed = false;
    for (size_t i = 0; i < _controllers.size(); ++i) {
        MediaPlayer *pooled = _pool->player(int(i));
        if (_controllers[i] == pooled)
            continue;
        _controllers[i] = pooled;
        pages()->playersChanged(int(i), int(i));
        changed = true;
    }
    if (changed)
        slotsChanged();
}

void LessonListPageNewState::followCurrent()
{
    _pool->follow(currentIndex(), holder().speed());
    // What the page shows is the shown player's from now on, as far as it has told.
    if (MediaPlayer *shown = _pool->player(currentIndex())) {
        // Reports made while the player was off screen were dropped, so its state is fetched here.
        // One stopped at 20000 of 60000 shows that at once.
        setPlaying(shown->isPlaying());
        // Without a duration the player has told nothing yet, and the page keeps its previous
        // times until a report comes.
        if (shown->duration() > 0) {
            setDuration(shown->duration());
            setPosition(shown->position());
        }
    }
}

bool LessonListPageNewState::isShown(int index, MediaPlayer *player) const
{
    // Comparing the player as well as the index shuts out late reports from one the pool has since
    // replaced for the same item.
    return !_closed && index == currentIndex() && _pool->player(index) == player;
}

void LessonListPageNewState::listenTo(int index, MediaPlayer *player)
{
    // The test runs again at each report rather than once here, since the item on screen changes
    // during the player's life.
    followPlayer(player, [this, index, player] { return isShown(index, player); });
}

void LessonListPageNewState::_nextVideo()
{
    qDebug().noquote() << QStringLiteral("播放完，下一个视频");
    EarlierPageState::_nextVideo();
}

void LessonListPageNewState::pageBuilt(int index) const
{
    qDebug().noquote() << QStringLiteral("itemList.length==") + QString::number(itemCount());
    qDebug().noquote() << QStringLiteral("index==") + QString::number(index);
    qDebug().noquote() << QStringLiteral("currentIndex==") + QString::number(currentIndex());
    if (isType(index, "exercise"))
        qDebug().noquote() << QStringLiteral("exercise index==") + QString::number(index);
}

void LessonListPageNewState::sliderDragStarted()
{
    if (MediaPlayer *player = shownController())
        player->pause();
}

void LessonListPageNewState::sliderDragEnded()
{
    // Playback starts after a drag whether or not the video was playing before it.
    if (MediaPlayer *player = shownController())
        player->play();
}

#include "moc_lesson_list_page_new_state.cpp"
