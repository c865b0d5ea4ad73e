/*
 * Maps the lesson onto one slider and turns a touch or drag on it into an item and an offset in
 * seconds. start() must run first: it builds the running sums of chapter and item durations that
 * the rest of the code searches. Outside a drag, followPlayback() moves the slider with the
 * holder. During one, _findNearestSnapPoint() picks the target and _skipToSnapPoint() later
 * reports it, first to the holder and then through seek(). _isDragging stays set until after that
 * report, which keeps playback from moving the slider meanwhile.
 */
#include "pages/video/video_progress_slider_state.h"

#include "base/provider_create.h"
#include "pages/video/lesson_page_new_state.h"
#include "platform/media/media_player.h"
#include "platform/screen_util.h"
#include "providers/lesson_new_provider.h"
#include "utils/scheduler.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace {

LessonNewProvider &lessonHolder()
{
    return *ProviderCreate::get<LessonNewProvider>();
}

double secondsOf(const Json &value)
{
    // A missing or non-numeric duration counts as 0, so its item or chapter takes no room on the
    // scale but keeps its index.
    return value.is_number() ? value.get<double>() : 0.0;
}

const QString ellipsis = QStringLiteral("...");

} // namespace

VideoProgressSliderState::VideoProgressSliderState(QObject *parent) : QObject(parent)
{
    // The holder may report before start(); followPlayback() then tracks just whether the controls
    // are shown.
    connect(&lessonHolder(), &LessonNewProvider::changed, this, &VideoProgressSliderState::followPlayback);
}

void VideoProgressSliderState::start()
{
    if (_started)
        return;
    _started = true;
    const LessonNewProvider &lesson = lessonHolder();
    // Boundaries are running sums with one more entry than there are chapters: durations of 300
    // and 600 give 0, 300, 900. So _timePoints[k] and [k + 1] are the start and end of chapter k.
    // _coursePoints is built in the same way for items.
    _timePoints.assign(1, 0.0);
    _chapterNames.clear();
    _chapterItemCounts.clear();
    const Json &chapters = lesson.catalogList();
    for (size_t c = 0; c < chapters.size(); ++c) {
        _timePoints.push_back(_timePoints.back() + secondsOf(json::member(chapters[c], "duration")));
        _chapterNames.push_back(json::shown(json::member(chapters[c], "name")));
        _chapterItemCounts.push_back(lesson.chapterItemCount(int(c)));
    }
    _coursePoints.assign(1, 0.0);
    _itemTypes.clear();
    _items.clear();
    for (const Json &item : lesson.knowledgeList()) {
        _coursePoints.push_back(_coursePoints.back() + secondsOf(json::member(item, "duration")));
        _itemTypes.push_back(json::text(json::member(item, "type")));
        const Json &data = json::member(item, "data");
        const QString cover = json::shown(json::member(data, "cover"));
        const QString coverType = LessonPageNewState::pictureName(json::member(data, "cover_type"));
        QVariantMap shown;
        shown.insert(QStringLiteral("name"), json::shown(json::member(item, "name")));
        shown.insert(QStringLiteral("firstKnowledge"), json::member(item, "firstKnowledge") == true);
        shown.insert(QStringLiteral("type"), _itemTypes.back());
        // Covers come only over the network, and only over http(s).
        shown.insert(QStringLiteral("cover"), MediaPlayer::isAllowedUrl(cover) ? cover : QString());
        // Anything but a JSON false counts as apart, whereas firstKnowledge above needs an
        // explicit true.
        shown.insert(QStringLiteral("coverApart"), json::member(data, "cover_apart") != false);
        shown.insert(QStringLiteral("titlePicture"),
                     coverType.isEmpty() ? QString()
                                         : QStringLiteral("qrc:/assets/images/title/%1.png").arg(coverType));
        _items.append(shown);
    }
    _totalTime = lesson.totalDuration();
    _carouselPage = lesson.currentIndex();
    Q_EMIT pointsChanged();
    // Stored before the signal, so that tellTitles() does not announce the same list again.
    _toldTitles = chapterTitles();
    Q_EMIT titlesChanged();
    Q_EMIT carouselPageChanged();
    // Comes last because it places the slider by the playing item and needs _started to be set.
    followPlayback();
}

QVariantList VideoProgressSliderState::chapterMarks() const
{
    // A lesson of no length has no scale to put marks on.
    QVariantList marks;
    if (_totalTime <= 0)
        return marks;
    for (double p : _timePoints)
        marks.append(p / _totalTime);
    return marks;
}

QVariantList VideoProgressSliderState::itemMarks() const
{
    QVariantList marks;
    if (_totalTime <= 0)
        return marks;
    // Gives item starts only, leaving out the end of the last item. Adding 1 to i, rather than
    // taking 1 from the size, keeps the unsigned arithmetic right while the list is still empty.
    for (size_t i = 0; i + 1 < _coursePoints.size(); ++i)
        marks.append(_coursePoints[i] / _totalTime);
    return marks;
}

void VideoProgressSliderState::setBarWidth(double width)
{
    if (_barWidth == width)
        return;
    _barWidth = width;
    _toldTitles = chapterTitles();
    Q_EMIT titlesChanged();
}

double VideoProgressSliderState::textWidth(const QString &text) const
{
    QFont font(QStringLiteral("HarmonyOS Sans"));
    // QFont takes only pixel sizes above 0, so a very small screen scale is held at 1.
    font.setPixelSize(std::max(1, int(std::lround(ScreenUtil::instance().sp(18)))));
    font.setWeight(QFont::Normal);
    return QFontMetricsF(font).horizontalAdvance(text);
}

QString VideoProgressSliderState::fitTitle(const QString &name, double room,
                                           const std::function<double(const QString &)> &width)
{
    if (width(name) <= room)
        return name;
    // Tries the longest cut first, so the first that fits keeps the most text. With a width of 1
    // per character and room for 8, "Introduction" becomes "Intro...".
    for (qsizetype keep = name.size() - 1; keep > 0; --keep) {
        const QString cut = name.left(keep) + ellipsis;
        if (width(cut) <= room)
            return cut;
    }
    return ellipsis;
}

QVariantList VideoProgressSliderState::chapterTitles() const
{
    QVariantList titles;
    const double w = _barWidth;
    if (_totalTime <= 0 || w <= 0)
        return titles;
    const ScreenUtil &s = ScreenUtil::instance();
    const double v = _sliderValue;
    const auto measure = [this](const QString &text) { return textWidth(text); };
    const size_t count = _chapterNames.size();
    for (size_t k = 0; k < count; ++k) {
        const double start = _timePoints[k];
        const double end = _timePoints[k + 1];
        // The skipped title leaves no entry, so places in the returned list need not match chapter
        // indexes.
        if (k == 0 && end - start < firstTitleSeconds)
            continue;
        const double pos = start / _totalTime * w;
        const double next = k + 1 < count ? _timePoints[k + 1] / _totalTime * w : w;
        // Leaves a gap before the next title, but never lets the room fall below that same scaled
        // 20.
        const double room = next - pos - s.w(20) > s.w(20) ? next - pos - s.w(20) : s.w(20);
        // A chapter with fewer than three items keeps its entry with an empty text.
        const QString text =
            _chapterItemCounts[k] < 3 ? QString() : fitTitle(_chapterNames[k], room, measure);
        const double textW = measure(text);
        double left = 0;
        if (k > 0) {
            // The last title is set to end just past its mark instead of starting there, as little
            // room may be left to the right.
            const double x = k + 1 == count ? pos - textW + s.w(10) : pos;
            // The outer max wins when both limits clash, so a title too wide for the bar keeps its
            // left margin.
            left = std::max(s.w(20), std::min(x, w - textW - s.w(10)));
        }
        // For a chapter from 300 to 900, 297 and 302 are near and give accent and bold, while 310
        // lies inside and gives accent alone.
        const bool near = std::abs(v - start) <= snapDistance;
        QVariantMap title;
        title.insert(QStringLiteral("text"), text);
        title.insert(QStringLiteral("x"), left);
        title.insert(QStringLiteral("accent"), near || (start < v && v < end));
        title.insert(QStringLiteral("bold"), near);
        titles.append(title);
    }
    return titles;
}

QString VideoProgressSliderState::timeText() const
{
    return LessonPageNewState::formatTime(value());
}

QString VideoProgressSliderState::totalText() const
{
    return LessonPageNewState::formatTime(_totalTime);
}

void VideoProgressSliderState::setShowPreview(bool show)
{
    if (_showPreview == show)
        return;
    _showPreview = show;
    Q_EMIT changed();
}

void VideoProgressSliderState::setCarouselPage(int page)
{
    if (_carouselPage == page)
        return;
    _carouselPage = page;
    Q_EMIT carouselPageChanged();
}

void VideoProgressSliderState::followPlayback()
{
    const LessonNewProvider &lesson = lessonHolder();
    const bool shown = lesson.showControl();
    const double before = _sliderValue;
    const bool shownBefore = _controlsShown;
    _controlsShown = shown;
    const int index = lesson.currentIndex();
    // Items other than videos leave the slider where it was.
    if (_started && !_isDragging &&
        json::text(json::member(lesson.knowledgeItem(index), "type")) == QLatin1String("video"))
        _sliderValue = lesson.itemStart(index) + double(lesson.position() / 1000);
    if (before != _sliderValue || shownBefore != shown) {
        Q_EMIT changed();
        tellTitles();
    }
}

void VideoProgressSliderState::tellTitles()
{
    // The titles change with the playing chapter only: a list equal to the one told would
    // make the view build every title anew for nothing, once a second during playback.
    QVariantList titles = chapterTitles();
    if (titles == _toldTitles)
        return;
    _toldTitles = std::move(titles);
    Q_EMIT titlesChanged();
}

// Needs the points from start(), since the size of _coursePoints is reduced by 1 below; callers
// make sure by checking _totalTime. For x = 303 and items starting at 0, 300 and 600, the snap
// point is 300, the target is item 1 and the offset is 0.
void VideoProgressSliderState::_findNearestSnapPoint(double x)
{
    _snapPoint = x;
    bool magnet = false;
    double best = snapDistance;
    const auto consider = [&](double p) {
        const double d = std::abs(x - p);
        // Strictly less, so of two equally near points the first one considered stays. A point
        // exactly snapDistance away sets the magnet but leaves _snapPoint at x.
        if (d < best) {
            _snapPoint = p;
            best = d;
        }
        if (d <= snapDistance)
            magnet = true;
    };
    for (double p : _timePoints)
        consider(p);
    const size_t n = _coursePoints.size() - 1;
    for (size_t j = 0; j <= n; ++j) {
        consider(_coursePoints[j]);
        if (j < n) {
            if (_coursePoints[j] <= x && x < _coursePoints[j + 1]) {
                _targetIndex = int(j);
                // Stopping at the item that holds x keeps later item starts from attracting it;
                // chapter boundaries were already considered on both sides.
                break;
            }
        } else if (n > 0 && _coursePoints[n - 1] <= x && x <= _coursePoints[n]) {
            _targetIndex = int(n) - 1;
        }
    }
    setCarouselPage(_targetIndex);
    _isMagnet = magnet;
    Q_EMIT changed();
    // Landing exactly on a point needs no pull, so it gives neither tick nor animation.
    if (_snapPoint != x) {
        ++_hapticTicks;
        startSnapAnimation();
    }
    // A snapped position plays its item from the start. The size test keeps a lesson without items
    // from being indexed.
    _targetOffset = _isMagnet || _coursePoints.size() < 2 ? 0 : x - _coursePoints[size_t(_targetIndex)];
}

void VideoProgressSliderState::startSnapAnimation()
{
    _isSnapping = true;
    Q_EMIT changed();
    _snapEnd.start(this, snapEmphasis, [this] {
        _isSnapping = false;
        Q_EMIT changed();
    });
}

void VideoProgressSliderState::_skipToSnapPoint()
{
    if (_targetIndex < 0 || size_t(_targetIndex) >= _itemTypes.size())
        return;
    // The page changes first because the offset sent by seek() is meant for the item that is then
    // current.
    lessonHolder().changePage(_targetIndex);
    Q_EMIT seek(_itemTypes[size_t(_targetIndex)] == QLatin1String("video") ? _targetOffset : 0.0);
}

void VideoProgressSliderState::touchDown(double at)
{
    // A lesson of no length leaves the bar inert.
    if (_totalTime <= 0 || !std::isfinite(at))
        return;
    const double x = std::clamp(at, 0.0, 1.0) * _totalTime;
    _isDragging = true;
    _dragValue = _sliderValue = x;
    Q_EMIT changed();
    _findNearestSnapPoint(x);
    Scheduler::instance().after(this, touchReport, [this] {
        // Reported while _isDragging is still set, so a change from the holder during the page
        // switch does not move the slider.
        _skipToSnapPoint();
        _isDragging = false;
        Q_EMIT dragging(false);
        _showPreview = false;
        _isMagnet = false;
        Q_EMIT changed();
    });
}

void VideoProgressSliderState::changeStart()
{
    if (_totalTime <= 0)
        return;
    _valueAtChangeStart = _sliderValue;
}

void VideoProgressSliderState::change(double v)
{
    if (_totalTime <= 0)
        return;
    if (!_dragStarted) {
        _dragStartValue = v;
        _dragStarted = true;
    }
    // Held within the lesson: beyond its end no item would match.
    double x = std::min(v - _dragStartValue + _valueAtChangeStart, _totalTime);
    if (x <= 0)
        x = 0;
    _isDragging = true;
    lessonHolder().updateControl(true, false);
    Q_EMIT dragging(true);
    _showPreview = true;
    Q_EMIT changed();
    // Once snapped, the slider holds until the pointer is more than 20 seconds from the snap
    // point: at 300, a move to 315 is ignored and 321 lets go. Returning here also keeps the
    // chosen target and offset.
    if (_isMagnet && std::abs(_snapPoint - x) <= releaseDistance)
        return;
    _sliderValue = _dragValue = x;
    Q_EMIT changed();
    _findNearestSnapPoint(x);
}

void VideoProgressSliderState::changeEnd(double v)
{
    if (_totalTime <= 0)
        return;
    // Cleared at once, not in the delayed part, so a new drag within the 500 ms takes its own
    // start value.
    _dragStarted = false;
    _skipToSnapPoint();
    Scheduler::instance().after(this, dragEndReset, [this, v] {
        lessonHolder().updateControl(false);
        // Until this runs, value() still gives the dragged place and followPlayback() leaves the
        // slider alone, which gives the player time to reach the chosen item.
        _isDragging = false;
        _sliderValue = v;
        Q_EMIT dragging(false);
        _showPreview = false;
        _isMagnet = false;
        Q_EMIT changed();
    });
}

#include "moc_video_progress_slider_state.cpp"
