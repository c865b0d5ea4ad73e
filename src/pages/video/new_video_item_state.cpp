/*
 * Turns the gestures on the video picture into calls on the page's player and into preview values
 * for the view. A sideways drag only gathers a step in whole seconds; the player is moved once,
 * when the drag ends. The player is looked up through the page at each use, so a gesture without a
 * page or player still updates the flags where it can but commands nothing.
 */
#include "pages/video/new_video_item_state.h"

#include "base/provider_create.h"
#include "pages/video/lesson_page_new_state.h"
#include "pages/video/lesson_player.h"
#include "pages/video/video_time_text.h"
#include "providers/lesson_new_provider.h"
#include "utils/event_bus.h"

#include <algorithm>
#include <cmath>

namespace {

LessonNewProvider &holder()
{
    return *ProviderCreate::get<LessonNewProvider>();
}

} // namespace

NewVideoItemState::NewVideoItemState(QObject *parent) : QObject(parent)
{
    // Every named event toggles; one that comes after the view has gone goes nowhere.
    EventBus::instance().on<NamedEvent>(this, [this](const NamedEvent &) { togglePlayPause(); });
}

void NewVideoItemState::setPage(LessonPageNewState *page)
{
    if (_page == page)
        return;
    _page = page;
    Q_EMIT pageChanged();
}

LessonPlayer *NewVideoItemState::player() const
{
    // _page is a QPointer, so it turns null when the page is destroyed and callers then get a null
    // player.
    return _page ? _page->player() : nullptr;
}

std::optional<int> NewVideoItemState::seekOffset(double dx, qint64 durationS, qint64 positionS)
{
    // With 1000 pixels for the whole video, 100 pixels on a 600 second video give 60 seconds. The
    // same distance to the left at second 30 would reach -30, so there is no step.
    const int delta = int(std::lround(dx * double(durationS) / pixelsPerDuration));
    if (positionS + delta < 0 || positionS + delta > durationS)
        return std::nullopt;
    return delta;
}

double NewVideoItemState::previewFraction() const
{
    // Counted in whole seconds; a video shorter than one second, or not yet loaded, has a total of
    // 0 and must not be divided by. At 90.5 seconds of 600 with a step of 30, the result is 120 /
    // 600 = 0.2.
    const qint64 total = holder().duration() / 1000;
    if (total == 0)
        return 0;
    return std::clamp(double(_dragPositionMs / 1000 + _dragSeconds) / double(total), 0.0, 1.0);
}

QString NewVideoItemState::previewTime() const
{
    const qint64 at =
        std::clamp<qint64>(_dragPositionMs + qint64(_dragSeconds) * 1000, 0, holder().duration());
    return VideoTimeText::_formatDuration(double(at));
}

QString NewVideoItemState::previewTotal() const
{
    return VideoTimeText::_formatDuration(double(holder().duration()));
}

void NewVideoItemState::tapped()
{
    holder().updateControl(!holder().showControl());
}

void NewVideoItemState::togglePlayPause()
{
    LessonPlayer *p = player();
    if (!p)
        return;
    if (p->isPlaying())
        p->pause();
    else
        p->play();
    Q_EMIT burst();
}

void NewVideoItemState::longPressed()
{
    _isLongPress = true;
    Q_EMIT changed();
    if (LessonPlayer *p = player())
        p->setRate(2.0);
}

void NewVideoItemState::longPressReleased()
{
    _isLongPress = false;
    Q_EMIT changed();
    // Back to the speed the student chose, not to 1.0.
    if (LessonPlayer *p = player())
        p->setRate(holder().videoSpeed());
}

void NewVideoItemState::horizontalDragUpdated(double x)
{
    LessonPlayer *p = player();
    if (!p)
        return;
    // Read anew at each update, so during playback the step counts from the current position, not
    // from where the drag began.
    _dragPositionMs = p->position();
    _showSeekPreview = true;
    if (!_dragStartX) {
        // The first update only says where the drag starts.
        _dragStartX = x;
        Q_EMIT changed();
        return;
    }
    // A step that would leave the video is dropped and the last valid one stays, so dragging too
    // far does not cancel the seek.
    if (const std::optional<int> delta =
            seekOffset(x - *_dragStartX, p->duration() / 1000, p->position() / 1000))
        _dragSeconds = *delta;
    Q_EMIT changed();
}

void NewVideoItemState::horizontalDragEnded()
{
    _showSeekPreview = false;
    LessonPlayer *p = player();
    // The position may have moved since the last update, so the target is held within the video
    // again. A step of 0 seeks nowhere, which also covers a drag with a single update.
    if (p && _dragSeconds != 0)
        p->seek(std::clamp<qint64>(p->position() + qint64(_dragSeconds) * 1000, 0, p->duration()));
    // Both are cleared so that the next drag sets its own start and cannot reuse this step.
    _dragStartX.reset();
    _dragSeconds = 0;
    Q_EMIT changed();
}

void NewVideoItemState::sliderDragging(bool dragging)
{
    // Pausing comes before the test for a change, so a repeated true pauses a player that has
    // started again. The end of the drag does not resume playback here.
    if (dragging) {
        if (LessonPlayer *p = player())
            p->pause();
    }
    if (_isSliderDragging == dragging)
        return;
    _isSliderDragging = dragging;
    Q_EMIT changed();
}

#include "moc_new_video_item_state.cpp"
