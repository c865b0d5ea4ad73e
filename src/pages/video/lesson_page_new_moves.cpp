/*
 * Brings the player in line with the item the holder already has as current, reopens the playlist
 * at another resolution, and takes the page down. Callers set the index first; the moves then read
 * it back and either jump to that slot or pause when the item is not a video.
 */
#include "pages/video/lesson_page_new_state.h"

#include "pages/video/lesson_page_new_items.h"
#include "pages/video/lesson_player.h"
#include "providers/lesson_new_provider.h"
#include "routes/navigator.h"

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
    // Zero stands for no seek, so seekTo(0) only jumps to the slot and leaves the pending time
    // alone.
    if (seektime != 0) {
        // The seek lands once the new slot has loaded, and once more when it stops buffering.
        _pendingSeekTime = seektime;
        const qint64 at = lesson_items::wholeSecondsMs(seektime);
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
    // The content kind follows the item's type, so it must be set again on each change of item;
    // otherwise the page would go on showing the previous kind of view.
    holder().changeContentKind(lesson_items::typeOf(holder().knowledgeItem(index)));
    holder().resetExerciseAndAi();
}

void LessonPageNewState::catalogChoice()
{
    if (!_player)
        return;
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
    _player->openPlaylist(_playlist, _playlistStart);
    _player->jump(holder().currentIndex());
    // The position is captured by value because the holder's own position can change during the
    // 1200 ms wait.
    _resolutionSeek.start(this, resolutionSeekDelay, [this, positionMs] { _player->seek(positionMs); });
}

void LessonPageNewState::back()
{
    if (_left)
        return;
    if (holder().contentKind() == LessonNewProvider::ExerciseVideoContent) {
        holder().changeAI(false, 0);
        if (_player)
            _player->pause();
        holder().changeContentKind(QStringLiteral("exercise"));
        return;
    }
    // Saving comes before resetData(), while the holder still has the lesson's current item.
    holder().saveStudyPosition(_loginId, _lessonId);
    holder().resetData();
    leave();
}

void LessonPageNewState::leave()
{
    if (_left)
        return;
    _left = true;
    if (_player)
        _player->pause();
    Navigator &navigator = Navigator::instance();
    // A known route that is no longer on the navigator is left alone, since a plain pop() could
    // close some other page. Only a page without a route id pops.
    if (_routeId != 0 && navigator.contains(_routeId))
        navigator.removeRoute(_routeId);
    else if (_routeId == 0)
        navigator.pop();
}
