/*
 * Keeps a laid-out result for one HTML fragment and replaces it as the text, the parameters,
 * formulas or pictures change. A change raises _generation through invalidate(), and schedule()
 * then takes a cached result or posts startJob(), whose work comes back through deliver() to
 * adopt(). The generation counters decide whether a result is current, still worth showing or
 * outdated. The "shown" reads use whatever result is held, even an older one, while the other
 * reads first call ensureLayout(), which lays out on the calling thread if it has to. Results are
 * shared and constant, and the hub passes them between layouts.
 */
#include "platform/html/html_layout.h"

#include "platform/html/html_fragment.h"
#include "platform/html/html_layout_hub.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <utility>

using html_layout_detail::compute;
using html_layout_detail::drawSegment;
using html_layout_detail::formulaBoxesOf;
using html_layout_detail::pictureBoxesOf;

// Equal keys mean that a result can be shared, so a parameter that affects the layout has to be
// part of the key. The HTML is appended last and outside arg(), so a "%1" in the text is not taken
// for a place marker.
QString HtmlLayout::Params::key() const
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(color.name(QColor::HexArgb), QString::number(textPx, 'g', 8),
                    mathSizeFixed ? QStringLiteral("1") : QStringLiteral("0"), QString::number(align),
                    QString::number(lineHeight, 'g', 8), QString::number(maxLines),
                    QString::number(availableWidth, 'g', 10), QString::number(minTableWidth, 'g', 8),
                    QString::number(borderWidth, 'g', 8)) +
           QStringLiteral("|%1|%2|%3|%4|")
               .arg(QString::number(brokenIconSize, 'g', 8), QString::number(progressSize, 'g', 8),
                    QString::number(dpr, 'g', 8), family) +
           html;
}

HtmlLayout::HtmlLayout(QObject *parent) : QObject(parent)
{
    _id = HtmlLayoutHub::instance().add(this);
    connect(&TexRenderer::instance(), &TexRenderer::idle, this, [this] {
        // A restarted renderer forgets what was asked of it: ask again.
        if (!_waitingFormulas.isEmpty()) {
            // Emptied first, so another idle signal does not invalidate again before adopt() has
            // filled the set anew.
            _waitingFormulas.clear();
            invalidate();
        }
    });
    // The signal comes for every picture; onPictureChanged() picks out those in the result shown.
    connect(&PictureLoader::instance(), &PictureLoader::changed, this, &HtmlLayout::onPictureChanged);
}

HtmlLayout::~HtmlLayout()
{
    // Has to come before the result is moved to the hub below, since it reads _result.
    keepStreamed();
    // The flag is held by shared pointer, so a running job can still read it after this object is
    // gone.
    if (_jobCancel)
        _jobCancel->store(true);
    HtmlLayoutHub::instance().remove(_id);
    HtmlLayoutHub::instance().retire(std::move(_result));
}

// Until componentComplete(), setters only record their values and no layout starts, so setting ten
// properties costs one layout.
void HtmlLayout::classBegin()
{
    _complete = false;
}

void HtmlLayout::componentComplete()
{
    _complete = true;
    schedule();
    // A cache hit in schedule() has already sent this signal through adopt(), so it is sent here
    // only when there is still no result.
    if (!_result)
        Q_EMIT layoutChanged(); // the estimate, now that every parameter is set
}

// An equal value returns before any signal or new generation, so binding the same value again
// costs no layout.
#define KALVO_SETTER(name, member, type)                                                                     \
    void HtmlLayout::name(type value)                                                                        \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        takeInput(Change::Input);                                                                            \
    }

KALVO_SETTER(setColor, _input.color, const QColor &)
KALVO_SETTER(setFontSize, _fontSize, const QVariant &)
KALVO_SETTER(setDefaultFontSize, _defaultFontSize, qreal)
KALVO_SETTER(setFontFamily, _input.family, const QString &)
KALVO_SETTER(setTextAlign, _input.align, int)
KALVO_SETTER(setLineHeight, _input.lineHeight, qreal)
KALVO_SETTER(setMaxLines, _input.maxLines, int)
KALVO_SETTER(setMinTableWidth, _input.minTableWidth, qreal)
KALVO_SETTER(setBorderWidth, _input.borderWidth, qreal)
KALVO_SETTER(setBrokenIconSize, _input.brokenIconSize, qreal)
KALVO_SETTER(setProgressSize, _input.progressSize, qreal)
KALVO_SETTER(setDevicePixelRatio, _input.dpr, qreal)
#undef KALVO_SETTER

void HtmlLayout::setHtml(const QString &html)
{
    if (_input.html == html)
        return;
    // Has to be worked out before the old text is overwritten. Going from "a" to "ab" is an
    // append; going from an empty text to "ab" is an ordinary input.
    const bool appended = !_input.html.isEmpty() && html.startsWith(_input.html);
    _input.html = html;
    // CSS that cannot be parsed is told once for the fragment; every layout drops it.
    QList<HtmlFragment::CssFault> faults;
    // Called for the faults alone; the cleaned markup is thrown away and _input.html keeps the
    // text as given.
    HtmlFragment::dropFaultyStyles(html, &faults);
    for (const HtmlFragment::CssFault &fault : faults) {
        qDebug().noquote() << QStringLiteral("css that errored: ") + fault.css;
        qDebug().noquote() << QStringLiteral("error messages:");
        for (const QString &message : fault.messages)
            qDebug().noquote() << message;
    }
    takeInput(appended ? Change::Append : Change::Input);
}

void HtmlLayout::setAvailableWidth(qreal width)
{
    // Infinite, NaN and negative widths all become 0, which estimatedHeight() treats as no width
    // to wrap at.
    if (!std::isfinite(width) || width < 0)
        width = 0;
    // qFuzzyCompare() is of no use when one side is 0, so both are moved up by 1.
    if (qFuzzyCompare(width + 1, _input.availableWidth + 1))
        return;
    _input.availableWidth = width;
    takeInput(Change::Input);
}

// Falls back to the default size when the given one is missing, null, not a number, infinite or
// not above zero. The string "16" converts and is used; "abc" is not.
qreal HtmlLayout::textPixelSize() const
{
    bool ok = false;
    const qreal given = _fontSize.toReal(&ok);
    if (_fontSize.isValid() && !_fontSize.isNull() && ok && given > 0 && std::isfinite(given))
        return given;
    return _defaultFontSize;
}

// _input lacks what depends on the font size, so those two fields are filled in here. Keys and
// jobs must be made from this copy and not from _input.
HtmlLayout::Params HtmlLayout::params() const
{
    Params p = _input;
    p.textPx = textPixelSize();
    p.mathSizeFixed = _fontSize.isValid() && !_fontSize.isNull();
    return p;
}

// True also guarantees that _result is not null, which settled() and keepStreamed() rely on.
bool HtmlLayout::upToDate() const
{
    return _result && _resultGeneration == _generation;
}

void HtmlLayout::takeInput(Change change)
{
    // Must come before invalidate(), which raises the generation and clears _appended; after that
    // keepStreamed() would find nothing to keep.
    if (change == Change::Input)
        keepStreamed();
    Q_EMIT inputChanged();
    invalidate(change);
}

// The last text of a streamed fragment, once it is laid out, is kept for views made again
// when the fragment changes otherwise or goes.
void HtmlLayout::keepStreamed()
{
    // The key comes from the result's own parameters, because _input already holds the new value
    // when this runs from a setter.
    if (_appended && upToDate())
        HtmlLayoutHub::instance().keep(_result->params.key(), _result);
}

// Something the layout depends on changed: lay out again, once for all the changes of
// this turn of the event loop.
void HtmlLayout::invalidate(Change change)
{
    ++_generation;
    if (change == Change::Input) {
        // Results older than this generation were made for other input and are refused by
        // deliver(). An append does not move it, so a layout of the shorter text may still be
        // shown.
        _inputGeneration = _generation;
        _appended = false;
    } else if (change == Change::Append) {
        _appended = true;
    }
    Q_EMIT readyChanged();
    schedule();
    // With no result the height shown is an estimate, and that has just changed too.
    if (!_result && _complete)
        Q_EMIT layoutChanged(); // the estimate
}

void HtmlLayout::schedule()
{
    if (!_complete || upToDate())
        return;
    // A result made for the same fragment and parameters is shown at once, with no frame
    // drawn empty in between.
    if (auto hit = cachedResult()) {
        adopt(hit, _generation, true);
        return;
    }
    // One queued call serves all changes made before it runs, because startJob() reads the
    // parameters only then.
    if (_kickPosted)
        return;
    _kickPosted = true;
    // With this object as context, the queued call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the job starts, so that a later change can post a call again.
            _kickPosted = false;
            startJob();
        },
        Qt::QueuedConnection);
}

// A text that grows keeps none of its texts on the way in the cache, so a streamed answer
// spends no time looking its whole text up at every piece.
std::shared_ptr<const HtmlLayout::Result> HtmlLayout::cachedResult() const
{
    if (_appended)
        return nullptr;
    return HtmlLayoutHub::instance().cached(params().key());
}

void HtmlLayout::startJob()
{
    if (!_complete || upToDate() || _jobGeneration == _generation)
        return;
    // Suppose the input changed at generation 5, its job is running, and appends have raised
    // _generation to 7. Then 5 >= 5 holds and the job goes on; deliver() shows it and schedules
    // the rest. Cancelling at each append could keep a fast stream from ever showing anything.
    if (_jobGeneration >= _inputGeneration)
        return; // more text came meanwhile: this layout is shown first, then the rest is laid out
    // Looked up again because the cache is shared and may have been filled since schedule() asked.
    if (auto hit = cachedResult()) {
        adopt(hit, _generation, true);
        return;
    }
    const Params p = params();
    if (_jobCancel)
        _jobCancel->store(true); // made for parameters that have changed since
    // Each job gets a flag of its own, so cancelling the old one does not stop the new one.
    _jobCancel = std::make_shared<std::atomic_bool>(false);
    _jobGeneration = _generation;
    std::vector<html_layout_detail::Tiles> earlier; // what is shown, to share what stays the same
    if (_result)
        for (const auto &s : _result->segments)
            earlier.push_back(s->tiles);
    HtmlLayoutHub::instance().start(_id, p, _generation, _jobCancel, std::move(earlier));
}

void HtmlLayout::deliver(std::shared_ptr<const Result> result, quint64 generation)
{
    // Only the latest job clears the bookkeeping. A superseded job that still reports back must
    // not erase the record of the one that replaced it.
    if (generation == _jobGeneration) {
        _jobGeneration = 0;
        _jobCancel.reset();
    }
    if (upToDate() || generation < _inputGeneration || generation < _resultGeneration)
        return; // outdated, or laid out here meanwhile
    if (generation != _generation) {
        // Less of a growing text than there is by now: shown while the rest is laid out.
        adopt(std::move(result), generation, false);
        schedule();
        return;
    }
    // Kept before the move below empties the pointer. Texts on the way of a growing fragment are
    // left to keepStreamed().
    if (!_appended)
        HtmlLayoutHub::instance().keep(result->params.key(), result);
    adopt(std::move(result), generation, false);
}

// Reads from C++ do not wait for the layout threads.
void HtmlLayout::ensureLayout()
{
    // Before completion nothing is laid out, so callers still have to expect a null _result.
    if (!_complete || upToDate())
        return;
    const Params p = params();
    // Asks the hub directly, even for a growing text, because a lookup costs less than laying out
    // while the caller waits.
    std::shared_ptr<const Result> result = HtmlLayoutHub::instance().cached(p.key());
    if (!result) {
        // The answer is made right here, so the background job is no longer needed. Should it
        // still deliver, deliver() turns it away because the result is up to date.
        if (_jobCancel)
            _jobCancel->store(true);
        _jobCancel.reset();
        _jobGeneration = 0;
        auto made = compute(p, nullptr);
        if (!_appended)
            HtmlLayoutHub::instance().keep(p.key(), made);
        result = std::move(made);
    }
    adopt(std::move(result), _generation, false);
}

// Every new result comes in through here, whether from the cache, a job or ensureLayout(). The
// generation passed may be lower than the current one, in which case the result is shown but does
// not count as up to date.
void HtmlLayout::adopt(std::shared_ptr<const Result> result, quint64 generation, bool fromCache)
{
    Q_UNUSED(fromCache);
    // The new result takes its place in the same step in which the old one is handed to the hub.
    HtmlLayoutHub::instance().retire(std::exchange(_result, std::move(result)));
    _resultGeneration = generation;
    // Formulas converted, or pictures arrived, while it was being laid out: lay out again.
    _waitingFormulas.clear();
    bool arrived = false;
    // A formula that was pending during the layout is either still being converted, and then
    // waited for, or was finished in between, which makes this result outdated already.
    for (const QString &key : _result->pendingFormulas) {
        if (TexRenderer::instance().isPending(key))
            _waitingFormulas.insert(key);
        else
            arrived = true;
    }
    // Compares the picture's state at layout time with its state now, to catch a change whose
    // signal came before this result was in place.
    for (const auto &p : _result->pictures) {
        if (!p.url.isEmpty() && PictureLoader::instance().entry(p.url).state != p.state)
            arrived = true;
    }
    watchFormulas(!_waitingFormulas.isEmpty());
    Q_EMIT layoutChanged();
    Q_EMIT readyChanged();
    // While other formulas are still awaited, nothing is laid out yet; the last of them calls
    // invalidate() and covers what has arrived as well.
    if (arrived && _waitingFormulas.isEmpty())
        invalidate();
}

void HtmlLayout::watchFormulas(bool on)
{
    // The connection handle tests false once disconnected, so repeated calls with the same value
    // do nothing and no second connection is made.
    if (on == bool(_formulaConnection))
        return;
    if (on)
        _formulaConnection =
            connect(&TexRenderer::instance(), &TexRenderer::pictureReady, this, &HtmlLayout::onFormulaReady);
    else
        disconnect(_formulaConnection);
}

void HtmlLayout::onFormulaReady(const QString &key)
{
    // The signal is sent for any formula; a key this layout does not wait for is ignored.
    if (!_waitingFormulas.remove(key))
        return;
    // Three awaited formulas cause one new layout, after the third, and not three.
    if (_waitingFormulas.isEmpty()) {
        watchFormulas(false);
        invalidate();
    }
}

// A changed state, such as loading to loaded, needs a new layout. If the state is the same, only
// the progress has moved, and views are told without laying out.
void HtmlLayout::onPictureChanged(const QString &url)
{
    if (!_result || !_result->pictureUrls.contains(url))
        return;
    const PictureLoader::Entry entry = PictureLoader::instance().entry(url);
    for (const auto &p : _result->pictures) {
        if (p.url == url && p.state != entry.state) {
            // When the result is already outdated, a newer layout is coming anyway, and adopt()
            // will compare the states again.
            if (upToDate())
                invalidate();
            return;
        }
    }
    ++_progressRevision;
    Q_EMIT progressChanged();
}

// The cache belongs to the hub, so this clears it for all layouts and not just for one.
void HtmlLayout::clearCache()
{
    HtmlLayoutHub::instance().clearCache();
}

int HtmlLayout::jobsInFlight()
{
    return HtmlLayoutHub::instance().inFlight();
}

bool HtmlLayout::allSettled()
{
    return HtmlLayoutHub::instance().allSettled();
}

// The result shown.

qreal HtmlLayout::shownImplicitWidth() const
{
    // This and the other "shown" reads never start a layout. They give zero or an empty value
    // until there is a first result, and the previous result's values while a new one is being
    // made.
    return _result ? _result->implicitWidth : 0;
}

qreal HtmlLayout::shownHeight() const
{
    if (_result)
        return _result->height;
    if (!_complete)
        return 0;
    // The estimate is worked out once for each generation, since it measures the whole text and
    // may be read often.
    if (_estimateGeneration != _generation) {
        _estimate = estimatedHeight();
        _estimateGeneration = _generation;
    }
    return _estimate;
}

// Lines from the width of the text and a rough width for each formula; taller lines when
// a formula is tall; table rows and pictures on top.
qreal HtmlLayout::estimatedHeight() const
{
    if (_input.html.isEmpty())
        return 0;
    const qreal px = textPixelSize();
    QString text;
    qreal formulaWidth = 0;
    bool tall = false;
    qsizetype at = 0;
    static const QRegularExpression command(QStringLiteral("\\\\[a-zA-Z]+|[{}^_\\s]"));
    for (;;) {
        // Splits the source into plain text and formulas. The 5 and 6 used below are the lengths
        // of the opening and closing tags; an opening tag without a closing one leaves the rest as
        // text.
        const qsizetype open = _input.html.indexOf(QLatin1String("<tex>"), at, Qt::CaseInsensitive);
        const qsizetype close =
            open < 0 ? -1 : _input.html.indexOf(QLatin1String("</tex>"), open, Qt::CaseInsensitive);
        if (close < 0) {
            text += QStringView(_input.html).mid(at);
            break;
        }
        text += QStringView(_input.html).mid(at, open - at);
        const QString tex = _input.html.mid(open + 5, close - open - 5);
        QString visible = tex;
        // Commands, braces, carets, underscores and blanks count as one character each.
        // "\frac{a}{b}" shrinks to 7 characters, which at 16 pixels gives 7 * 0.45 * 16 = 50.4.
        visible.replace(command, QStringLiteral("x"));
        formulaWidth += visible.size() * 0.45 * px;
        tall = tall || tex.contains(QLatin1String("\\frac")) || tex.contains(QLatin1String("\\begin")) ||
               tex.contains(QLatin1String("\\sum")) || tex.contains(QLatin1String("\\int")) ||
               tex.contains(QLatin1String("\\lim"));
        at = close + 6;
    }
    const int breaks = int(text.count(QLatin1String("<br"), Qt::CaseInsensitive) +
                           text.count(QLatin1String("</p"), Qt::CaseInsensitive) +
                           text.count(QLatin1String("</div"), Qt::CaseInsensitive) +
                           text.count(QLatin1String("<li"), Qt::CaseInsensitive));
    const int rows = int(text.count(QLatin1String("<tr"), Qt::CaseInsensitive));
    const int pictures = int(text.count(QLatin1String("<img"), Qt::CaseInsensitive));
    QFont font(_input.family);
    // Qt wants a pixel size above zero, so small sizes are raised to 1.
    font.setPixelSize(qMax(1, qRound(px)));
    const qreal width =
        QFontMetricsF(font).horizontalAdvance(HtmlFragment::decodeEntities(HtmlFragment::stripTags(text))) +
        formulaWidth;
    // With a factor of 1.5 and 16 pixels a line is 24 high, or 38.4 once any formula is tall. That
    // height then applies to every line.
    const qreal lineHeight = qMax(_input.lineHeight * px, tall ? 2.4 * px : 0.0);
    int lines = 1 + breaks;
    // Text 950 wide in a width of 300 with one break gives ceil(3.17) + 1 = 5 lines. Without a
    // width only the breaks count.
    if (_input.availableWidth > 0)
        lines = qMax(lines, int(std::ceil(width / _input.availableWidth)) + breaks);
    // The upper limit is kept from going negative, because qBound() needs it to be no less than
    // the lower one. A limit of 0 leaves no text lines, but rows and pictures are still added.
    lines = qBound(0, lines, qMax(0, _input.maxLines));
    return lines * lineHeight + rows * (_input.lineHeight * px + 8) + pictures * _input.progressSize;
}

int HtmlLayout::shownLineCount() const
{
    return _result ? _result->lineCount : 0;
}

bool HtmlLayout::shownTruncated() const
{
    return _result && _result->truncated;
}

QVariantList HtmlLayout::shownSegments() const
{
    return _result ? _result->segmentInfos : QVariantList();
}

int HtmlLayout::shownSegmentCount() const
{
    return _result ? int(_result->segments.size()) : 0;
}

// True for several segments, or for a single one that is a table; one plain text segment is not
// pieced.
bool HtmlLayout::shownPieced() const
{
    return _result && (_result->segments.size() > 1 ||
                       (_result->segments.size() == 1 && _result->segments.front()->table));
}

bool HtmlLayout::shownLoadingPictures() const
{
    return _result && _result->loadingPictures();
}

// The order matters: upToDate() has to be tested first, since it ensures that _result can be read.
bool HtmlLayout::settled() const
{
    return upToDate() && _waitingFormulas.isEmpty() && !_result->loadingPictures();
}

bool HtmlLayout::segmentIsTable(int segment) const
{
    return _result && segment >= 0 && size_t(segment) < _result->segments.size() &&
           _result->segments[size_t(segment)]->table;
}

// The reference points into the result, so it must not be held on to after adopt() may have
// replaced that result. An index out of range gives a shared empty list.
const std::vector<HtmlLayout::Tile> &HtmlLayout::segmentTiles(int segment) const
{
    static const std::vector<Tile> none;
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return none;
    return _result->segments[size_t(segment)]->tiles;
}

QImage HtmlLayout::segmentImage(int segment) const
{
    const std::vector<Tile> &tiles = segmentTiles(segment);
    if (tiles.empty())
        return QImage();
    const Tile &last = tiles.back();
    // The last tile's top plus its rows is the full height: a top of 256 and 100 rows give 356.
    QImage image(last.image.width(), last.top + last.rows, last.image.format());
    image.setDevicePixelRatio(last.image.devicePixelRatio());
    QPainter painter(&image);
    // A new QImage has undefined contents. Source mode overwrites them, alpha included, where the
    // default mode would blend with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Tile &t : tiles)
        painter.drawImage(QPoint(0, t.top), t.image.copy(0, t.above, t.image.width(), t.rows));
    return image;
}

QString HtmlLayout::linkAt(int segment, QPointF point) const
{
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return QString();
    // The point counts from the segment's own top left corner. Where there is no link the answer
    // is empty.
    return _result->segments[size_t(segment)]->doc->documentLayout()->anchorAt(point);
}

QString HtmlLayout::pictureAt(int segment, QPointF point) const
{
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return QString();
    for (const ObjectBox &box : pictureBoxesOf(*_result)) {
        if (box.segment != segment || box.source.isEmpty())
            continue;
        // Boxes are placed in the whole layout while the point is relative to the segment, so the
        // segment's top is taken off: a box at 150 in a segment at 120 is tested at 30.
        const QRectF rect = box.rect.translated(0, -_result->segments[size_t(segment)]->y);
        if (rect.contains(point))
            return box.source;
    }
    return QString();
}

// Gives a share from 0 to 1, such as 0.25 for 50 of 200 bytes, or -1 when the picture is not
// loading or its size is unknown.
qreal HtmlLayout::progress(const QString &url) const
{
    const PictureLoader::Entry entry = PictureLoader::instance().entry(url);
    if (entry.state != PictureLoader::State::Loading || entry.total <= 0)
        return -1;
    return qBound(0.0, qreal(entry.received) / qreal(entry.total), 1.0);
}

// Laid out for the current parameters.

qreal HtmlLayout::implicitWidth()
{
    // From here on the reads bring the layout up to date first, which can block the caller for a
    // whole layout. A view that must not wait uses the "shown" reads.
    ensureLayout();
    return shownImplicitWidth();
}

qreal HtmlLayout::height()
{
    ensureLayout();
    return shownHeight();
}

int HtmlLayout::lineCount()
{
    ensureLayout();
    return shownLineCount();
}

bool HtmlLayout::truncated()
{
    ensureLayout();
    return shownTruncated();
}

// Can still be false after the layout, while formulas or pictures are outstanding.
bool HtmlLayout::ready()
{
    ensureLayout();
    return settled();
}

int HtmlLayout::segmentCount()
{
    ensureLayout();
    return shownSegmentCount();
}

QVariantList HtmlLayout::segments()
{
    ensureLayout();
    return shownSegments();
}

QRectF HtmlLayout::segmentRect(int segment)
{
    ensureLayout();
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return QRectF();
    const Segment &s = *_result->segments[size_t(segment)];
    return QRectF(0, s.y, s.width, s.height);
}

// The document belongs to the result, which other layouts may share through the cache. Callers
// must not change or delete it, nor keep the pointer once the result is replaced.
QTextDocument *HtmlLayout::segmentDocument(int segment)
{
    ensureLayout();
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return nullptr;
    return _result->segments[size_t(segment)]->doc.get();
}

void HtmlLayout::paintSegment(int segment, QPainter *painter)
{
    ensureLayout();
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return;
    drawSegment(*_result, *_result->segments[size_t(segment)], painter);
}

// Joins the visible segments with one line break between them; a break is added only after some
// text, so the output never starts with one of these.
QString HtmlLayout::plainText()
{
    ensureLayout();
    QString out;
    if (!_result)
        return out;
    for (const auto &s : _result->segments) {
        if (!s->visible)
            continue;
        if (!out.isEmpty())
            out += u'\n';
        out += s->doc->toPlainText();
    }
    return out;
}

// The position counts characters in the segment's document, while the result is measured from the
// top of the whole layout. A position without a block or a line gives 0.
qreal HtmlLayout::baselineAt(int segment, int position)
{
    ensureLayout();
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return 0;
    const Segment &s = *_result->segments[size_t(segment)];
    QTextDocument *doc = s.doc.get();
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid() || !block.layout())
        return 0;
    // A block's layout counts from the start of the block, so the block's own position is taken
    // off first.
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return 0;
    const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
    // Adds up from the outside in: a segment at 100, a block at 20, a line at 0 and an ascent of
    // 12 put the baseline at 132.
    return s.y + blockRect.top() + line.y() + line.ascent();
}

// The boxes are in the coordinates of the whole layout and not of their segment; the list is empty
// before completion.
QList<HtmlLayout::ObjectBox> HtmlLayout::formulaBoxes()
{
    ensureLayout();
    return _result ? formulaBoxesOf(*_result) : QList<ObjectBox>();
}

QList<HtmlLayout::ObjectBox> HtmlLayout::pictureBoxes()
{
    ensureLayout();
    return _result ? pictureBoxesOf(*_result) : QList<ObjectBox>();
}

#include "moc_html_layout.cpp"
