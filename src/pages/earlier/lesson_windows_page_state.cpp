#include "pages/earlier/lesson_windows_page_state.h"

#include "platform/media/media_player.h"
#include "providers/lesson_provider.h"

#include <QDebug>

LessonWindowsPageState::LessonWindowsPageState(QObject *parent) : EarlierPageState(parent) {}

LessonWindowsPageState::~LessonWindowsPageState() = default;

void LessonWindowsPageState::_initData()
{
    pauseOnChatFocus();
    loadIntoSlots([this] { _initController(0); });
}

void LessonWindowsPageState::_initController(int index)
{
    if (index < 0 || index >= slotCount() || itemPlayer(index) || !isType(index, "video"))
        return;
    auto *player = new MediaPlayer(this);
    // The slot is filled before the opening, so a second call for the item finds it taken.
    fillSlot(index, player);
    // Heard from the start; what a player no longer in its slot says is dropped.
    connect(player, &MediaPlayer::mediaLoaded, this, [this, index, player] {
        if (holds(index, player))
            player->setRate(holder().speed());
    });
    followPlayer(player, [this, index, player] { return holds(index, player); });
    player->open(mediaUrl(json::member(itemAt(index), "data")), true);
}

void LessonWindowsPageState::startItemPlayers(int, int to)
{
    _initController(to);
}

void LessonWindowsPageState::sliderDragStarted()
{
    if (MediaPlayer *player = shownController())
        player->pause();
}

void LessonWindowsPageState::sliderDragEnded()
{
    if (MediaPlayer *player = shownController())
        player->play();
}

#include "moc_lesson_windows_page_state.cpp"
