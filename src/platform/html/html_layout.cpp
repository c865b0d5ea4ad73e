#include "html_layout.h"

#include "html_fragment.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextObjectInterface>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>

namespace {

constexpr int indexProperty = 0x100000 + 1; // QTextFormat::UserProperty + 1
// MathJax's fonts have an x-height of 0.442 em; the math is scaled so that its x-height
// matches that of the text around it, as MathJax does in a browser.
constexpr qreal mathXHeight = 0.442;

// A document that loads nothing by itself: no files, no resources, no style sheets.
// Pictures are fetched by the layout, over http(s) only.
class SafeDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

qreal pixelSizeOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * 96.0 / 72.0;
}

QImage tinted(const QImage &source, const QColor &color)
{
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

} // namespace

struct HtmlLayout::Formula
{
    QString tex;
    QString key;
    TexPicture picture;
    bool ready = false;
    qreal padTop = 0;
    QSizeF size; // padded box handed to the text layout
    QRectF drawn; // where it was last drawn (padded box), for tests and tools
    // Closing punctuation right after the formula, drawn as part of it so that a line is
    // never broken between the two.
    QString trailing;
    QFont trailingFont;
    QColor trailingColor;
    QList<QGlyphRun> trailingGlyphs; // laid out after a Han character, as in the text
    QPointF trailingOrigin;          // layout origin from the formula's right end on its baseline
    qreal trailingWidth = 0;
    int segment = 0;
    int position = 0;
};

struct HtmlLayout::Picture
{
    QString url;
    QSizeF requested; // width and height attributes (0: not given)
    PictureLoader::State state = PictureLoader::State::Loading;
    QImage image;
    QSizeF size;
    int segment = 0;
    int position = 0;
};

struct HtmlLayout::Segment
{
    std::unique_ptr<QTextDocument> doc;
    bool table = false;
    bool visible = true;
    qreal y = 0;
    qreal width = 0;        // box width in the column
    qreal contentWidth = 0; // laid-out width (a table may be wider than its box)
    qreal height = 0;
    qreal naturalWidth = 0;
    int lines = 0;
};

// Sizes and draws the formulas and pictures that stand in the text as single characters.
class HtmlObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit HtmlObjectHandler(HtmlLayout *layout)
        : _layout(layout)
    {
    }

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const int index = format.intProperty(indexProperty);
        if (format.objectType() == HtmlLayout::FormulaObject) {
            if (index >= 0 && size_t(index) < _layout->_formulas.size())
                return _layout->_formulas[size_t(index)].size;
        } else if (index >= 0 && size_t(index) < _layout->_pictures.size()) {
            return _layout->_pictures[size_t(index)].size;
        }
        return QSizeF(0, 0);
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        const int index = format.intProperty(indexProperty);
        if (format.objectType() == HtmlLayout::FormulaObject) {
            if (index < 0 || size_t(index) >= _layout->_formulas.size())
                return;
            auto &f = _layout->_formulas[size_t(index)];
            f.drawn = rect;
            if (!f.ready || f.picture.image.isNull())
                return;
            const QRectF target(rect.left(), rect.top() + f.padTop, f.picture.width, f.picture.ascent + f.picture.descent);
            painter->drawImage(target, f.picture.image);
            if (!f.trailingGlyphs.isEmpty()) {
                painter->save();
                painter->setPen(f.trailingColor.isValid() ? f.trailingColor : _layout->_color);
                const QPointF origin = QPointF(target.right(), target.top() + f.picture.ascent) + f.trailingOrigin;
                for (const QGlyphRun &run : f.trailingGlyphs)
                    painter->drawGlyphRun(origin, run);
                painter->restore();
            }
            return;
        }
        if (index < 0 || size_t(index) >= _layout->_pictures.size())
            return;
        const auto &p = _layout->_pictures[size_t(index)];
        if (p.state == PictureLoader::State::Loaded && !p.image.isNull()) {
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(rect, p.image);
            painter->restore();
        } else if (p.state == PictureLoader::State::Failed && !p.url.isEmpty()) {
            painter->drawImage(rect, brokenIcon(_layout->_color));
        }
    }

    QImage brokenIcon(const QColor &color)
    {
        if (_iconColor != color || _icon.isNull()) {
            static const QImage source(QStringLiteral(":/assets/images/html/broken_image.png"));
            if (source.isNull()) {
                // Without the application's pictures (some tools): a plain framed square.
                QImage fallback(48, 48, QImage::Format_ARGB32_Premultiplied);
                fallback.fill(Qt::transparent);
                QPainter p(&fallback);
                p.setPen(QPen(Qt::black, 4));
                p.drawRect(QRectF(6, 6, 36, 36));
                p.drawLine(QPointF(6, 42), QPointF(42, 6));
                p.end();
                _icon = tinted(fallback, color);
            } else {
                _icon = tinted(source, color);
            }
            _iconColor = color;
        }
        return _icon;
    }

private:
    HtmlLayout *_layout;
    QImage _icon;
    QColor _iconColor;
};

HtmlLayout::HtmlLayout(QObject *parent)
    : QObject(parent)
    , _handler(std::make_unique<HtmlObjectHandler>(this))
{
    connect(&TexRenderer::instance(), &TexRenderer::pictureReady, this, &HtmlLayout::onFormulaReady);
    connect(&TexRenderer::instance(), &TexRenderer::idle, this, [this] {
        // A restarted renderer forgets what was asked of it: ask again.
        if (!_pendingFormulas.isEmpty()) {
            _pendingFormulas.clear();
            invalidate();
        }
    });
    connect(&PictureLoader::instance(), &PictureLoader::changed, this, &HtmlLayout::onPictureChanged);
}

HtmlLayout::~HtmlLayout()
{
    _segments.clear(); // the documents refer to the handler
}

void HtmlLayout::classBegin()
{
    _complete = false;
}

void HtmlLayout::componentComplete()
{
    _complete = true;
    invalidate();
}

#define KALVO_SETTER(name, member, type)                                                                     \
    void HtmlLayout::name(type value)                                                                        \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        Q_EMIT inputChanged();                                                                               \
        invalidate();                                                                                        \
    }

KALVO_SETTER(setHtml, _html, const QString &)
KALVO_SETTER(setColor, _color, const QColor &)
KALVO_SETTER(setFontSize, _fontSize, const QVariant &)
KALVO_SETTER(setDefaultFontSize, _defaultFontSize, qreal)
KALVO_SETTER(setFontFamily, _fontFamily, const QString &)
KALVO_SETTER(setTextAlign, _textAlign, int)
KALVO_SETTER(setLineHeight, _lineHeight, qreal)
KALVO_SETTER(setMaxLines, _maxLines, int)
KALVO_SETTER(setMinTableWidth, _minTableWidth, qreal)
KALVO_SETTER(setBorderWidth, _borderWidth, qreal)
KALVO_SETTER(setBrokenIconSize, _brokenIconSize, qreal)
KALVO_SETTER(setProgressSize, _progressSize, qreal)
KALVO_SETTER(setDevicePixelRatio, _dpr, qreal)
#undef KALVO_SETTER

void HtmlLayout::setAvailableWidth(qreal width)
{
    if (!std::isfinite(width) || width < 0)
        width = 0;
    if (qFuzzyCompare(width + 1, _availableWidth + 1))
        return;
    _availableWidth = width;
    Q_EMIT inputChanged();
    invalidate();
}

void HtmlLayout::invalidate()
{
    _dirty = true;
    if (_complete)
        Q_EMIT layoutChanged();
}

void HtmlLayout::ensureLayout()
{
    if (!_dirty || !_complete)
        return;
    _dirty = false;
    build();
}

qreal HtmlLayout::textPixelSize() const
{
    bool ok = false;
    const qreal given = _fontSize.toReal(&ok);
    if (_fontSize.isValid() && !_fontSize.isNull() && ok && given > 0 && std::isfinite(given))
        return given;
    return _defaultFontSize;
}

qreal HtmlLayout::implicitWidth()
{
    ensureLayout();
    return _implicitWidth;
}

qreal HtmlLayout::height()
{
    ensureLayout();
    return _height;
}

int HtmlLayout::lineCount()
{
    ensureLayout();
    return _lineCount;
}

bool HtmlLayout::truncated()
{
    ensureLayout();
    return _truncated;
}

bool HtmlLayout::ready()
{
    ensureLayout();
    if (!_pendingFormulas.isEmpty())
        return false;
    for (const auto &p : _pictures)
        if (!p.url.isEmpty() && p.state == PictureLoader::State::Loading)
            return false;
    return true;
}

int HtmlLayout::segmentCount()
{
    ensureLayout();
    return int(_segments.size());
}

bool HtmlLayout::segmentIsTable(int segment)
{
    ensureLayout();
    return segment >= 0 && size_t(segment) < _segments.size() && _segments[size_t(segment)]->table;
}

QRectF HtmlLayout::segmentRect(int segment)
{
    ensureLayout();
    if (segment < 0 || size_t(segment) >= _segments.size())
        return QRectF();
    const Segment &s = *_segments[size_t(segment)];
    return QRectF(0, s.y, s.width, s.height);
}

QTextDocument *HtmlLayout::segmentDocument(int segment)
{
    ensureLayout();
    if (segment < 0 || size_t(segment) >= _segments.size())
        return nullptr;
    return _segments[size_t(segment)]->doc.get();
}

QVariantList HtmlLayout::segments()
{
    ensureLayout();
    QVariantList out;
    for (size_t i = 0; i < _segments.size(); ++i) {
        const Segment &s = *_segments[i];
        QVariantList loading;
        for (const auto &p : _pictures) {
            if (p.segment != int(i) || p.url.isEmpty() || p.state != PictureLoader::State::Loading)
                continue;
            for (const auto &box : pictureBoxes()) {
                if (box.segment == int(i) && box.source == p.url && box.state == QLatin1String("loading")) {
                    loading.append(QVariantMap{{QStringLiteral("x"), box.rect.x()},
                                               {QStringLiteral("y"), box.rect.y() - s.y},
                                               {QStringLiteral("width"), box.rect.width()},
                                               {QStringLiteral("height"), box.rect.height()},
                                               {QStringLiteral("url"), p.url}});
                    break;
                }
            }
        }
        out.append(QVariantMap{{QStringLiteral("table"), s.table},
                               {QStringLiteral("visible"), s.visible},
                               {QStringLiteral("y"), s.y},
                               {QStringLiteral("width"), s.width},
                               {QStringLiteral("height"), s.height},
                               {QStringLiteral("contentWidth"), s.contentWidth},
                               {QStringLiteral("loading"), loading}});
    }
    return out;
}

void HtmlLayout::build()
{
    _segments.clear();
    _formulas.clear();
    _pictures.clear();
    _pendingFormulas.clear();
    _pictureUrls.clear();
    _truncated = false;
    _lineCount = 0;
    _implicitWidth = 0;
    _height = 0;
    if (_html.isEmpty())
        return;

    QStringList formulas;
    const QString body = HtmlFragment::extractFormulas(_html, &formulas);
    const QList<HtmlFragment::Segment> parts = HtmlFragment::splitTables(QStringLiteral("<div>") + body + QStringLiteral("</div>"));
    for (const auto &part : parts) {
        auto segment = std::make_unique<Segment>();
        segment->table = part.table;
        buildSegment(*segment, part.html, int(_segments.size()), formulas);
        _segments.push_back(std::move(segment));
    }
    layoutSegments();
}

void HtmlLayout::buildSegment(Segment &segment, const QString &html, int index, const QStringList &formulas)
{
    auto doc = std::make_unique<SafeDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    doc->documentLayout()->registerHandler(FormulaObject, _handler.get());
    doc->documentLayout()->registerHandler(PictureObject, _handler.get());

    const qreal px = textPixelSize();
    QFont font(_fontFamily);
    font.setPixelSize(qMax(1, qRound(px)));
    doc->setDefaultFont(font);

    const QString border = QStringLiteral("%1px solid %2").arg(QString::number(_borderWidth, 'f', 3), _color.name(QColor::HexRgb));
    doc->setDefaultStyleSheet(
        QStringLiteral("th { padding: 4px; border: %1; background-color: rgba(255,255,255,20%); text-align: center; font-weight: 700; }"
                       "td { padding: 4px; border: %1; text-align: center; }")
            .arg(border));
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(Qt::Alignment(_textAlign));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    doc->setHtml(html);

    // The placeholders the renderer made for formulas and pictures.
    struct Placeholder
    {
        int position;
        QTextImageFormat format;
    };
    QList<Placeholder> placeholders;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            for (int i = 0; i < fragment.length(); ++i)
                placeholders.append({fragment.position() + i, fragment.charFormat().toImageFormat()});
        }
    }

    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    // From the end, so that text put in for a formula does not move the others.
    for (auto it = placeholders.crbegin(); it != placeholders.crend(); ++it) {
        const QTextImageFormat &image = it->format;
        QTextCharFormat format = image;
        format.clearProperty(QTextFormat::ImageName);
        format.clearProperty(QTextFormat::ImageWidth);
        format.clearProperty(QTextFormat::ImageHeight);
        format.clearProperty(QTextFormat::ImageQuality);
        QTextCharFormat textFormat = format;
        textFormat.clearProperty(QTextFormat::ObjectType);
        textFormat.setObjectType(QTextFormat::NoObject);
        QFont resolved = format.font().resolve(doc->defaultFont());
        format.setFont(resolved);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);

        const QString name = image.name();
        if (name.startsWith(QLatin1String(HtmlFragment::formulaScheme))) {
            bool ok = false;
            const int n = name.mid(int(qstrlen(HtmlFragment::formulaScheme))).toInt(&ok);
            if (!ok || n < 0 || n >= formulas.size()) {
                cursor.removeSelectedText();
                continue;
            }
            QFont mathFont = resolved;
            if (_fontSize.isValid() && !_fontSize.isNull())
                mathFont.setPixelSize(qMax(1, qRound(px)));
            TexRequest request;
            request.tex = formulas.at(n);
            request.em = QFontMetricsF(mathFont).xHeight() / mathXHeight;
            request.color = _color;
            request.family = _fontFamily;
            request.dpr = _dpr;
            Formula f;
            f.tex = request.tex;
            f.key = request.key();
            f.segment = index;
            if (auto picture = TexRenderer::instance().picture(request)) {
                if (!picture->ok()) {
                    // The message in place of the formula, as plain text.
                    cursor.insertText(picture->error, textFormat);
                    continue;
                }
                f.picture = *picture;
                f.ready = true;
                // Closing punctuation after the formula goes with it.
                static const QString closing = QStringLiteral("，。、；：？！）》」』】〕,.;:?!)]}%");
                QTextCursor after(doc.get());
                after.setPosition(it->position + 1);
                while (f.trailing.size() < 2 && closing.contains(doc->characterAt(after.position())) &&
                       after.block().contains(after.position() + 1)) {
                    const QTextCharFormat punctuationFormat = [&] {
                        QTextCursor c(doc.get());
                        c.setPosition(after.position() + 1);
                        return c.charFormat();
                    }();
                    if (f.trailing.isEmpty()) {
                        f.trailingFont = punctuationFormat.font().resolve(doc->defaultFont());
                        if (punctuationFormat.hasProperty(QTextFormat::ForegroundBrush))
                            f.trailingColor = punctuationFormat.foreground().color();
                    }
                    f.trailing += doc->characterAt(after.position());
                    after.deleteChar();
                }
                const qreal a = f.picture.ascent;
                const qreal d = f.picture.descent;
                // An object aligned in the middle gets ascent (H + x/2) / 2 and descent
                // (H - x/2) / 2; pad the picture so that these are its own.
                const qreal halfX = QFontMetrics(resolved).xHeight() / 2.0;
                if (a - d >= halfX) {
                    f.padTop = 0;
                    f.size = QSizeF(f.picture.width, 2 * a - halfX);
                } else {
                    f.padTop = d + halfX - a;
                    f.size = QSizeF(f.picture.width, 2 * d + halfX);
                }
                if (!f.trailing.isEmpty()) {
                    // Punctuation picks its font from the script before it, so lay it out
                    // after a Han character as it would stand in the sentence.
                    QTextLayout glyphs(QStringLiteral("\u4e00") + f.trailing, f.trailingFont);
                    glyphs.beginLayout();
                    QTextLine line = glyphs.createLine();
                    line.setLineWidth(1e6);
                    glyphs.endLayout();
                    const qreal start = line.cursorToX(1);
                    f.trailingWidth = line.cursorToX(1 + int(f.trailing.size())) - start;
                    f.trailingGlyphs = glyphs.glyphRuns(1, int(f.trailing.size()));
                    f.trailingOrigin = QPointF(-start, -line.ascent());
                    f.size.setWidth(f.size.width() + f.trailingWidth);
                }
            } else {
                _pendingFormulas.insert(f.key);
                f.size = QSizeF(0, 0);
            }
            format.setObjectType(FormulaObject);
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            format.setProperty(indexProperty, int(_formulas.size()));
            _formulas.push_back(std::move(f));
            cursor.setCharFormat(format);
            continue;
        }

        Picture p;
        p.url = name.trimmed();
        p.segment = index;
        p.requested = QSizeF(qMax(0.0, image.width()), qMax(0.0, image.height()));
        if (!p.url.isEmpty()) {
            _pictureUrls.insert(p.url);
            const PictureLoader::Entry entry = PictureLoader::instance().entry(p.url);
            p.state = entry.state;
            p.image = entry.image;
        }
        format.setObjectType(PictureObject);
        format.setVerticalAlignment(QTextCharFormat::AlignNormal); // sits on the baseline
        format.setProperty(indexProperty, int(_pictures.size()));
        _pictures.push_back(std::move(p));
        cursor.setCharFormat(format);
    }

    // Line height and alignment of every paragraph.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(QTextFormat::BlockAlignment))
            format.setAlignment(Qt::Alignment(_textAlign));
        const qreal blockPx = pixelSizeOf(block.charFormat().font().resolve(doc->defaultFont()));
        format.setLineHeight(_lineHeight * qMax(blockPx, px), QTextBlockFormat::MinimumHeight);
        QTextCursor(block).setBlockFormat(format);
    }

    // Tables: cell borders collapse into single rules; a table is at least its box wide.
    std::function<void(QTextFrame *)> styleTables = [&](QTextFrame *frame) {
        for (QTextFrame *child : frame->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(child)) {
                // A cell's background is the cell's, not also the text's inside it.
                for (int r = 0; r < table->rows(); ++r) {
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        if (cell.row() != r || cell.column() != c)
                            continue; // spanned
                        const QBrush background = cell.format().background();
                        if (background.style() == Qt::NoBrush)
                            continue;
                        QList<QPair<int, int>> ranges;
                        for (auto it = cell.begin(); !it.atEnd(); ++it) {
                            if (!it.currentBlock().isValid())
                                continue;
                            for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f) {
                                const QTextFragment fragment = f.fragment();
                                if (fragment.charFormat().background() == background)
                                    ranges.append({fragment.position(), fragment.length()});
                            }
                        }
                        for (const auto &[position, length] : ranges) {
                            QTextCursor c(doc.get());
                            c.setPosition(position);
                            c.setPosition(position + length, QTextCursor::KeepAnchor);
                            QTextCharFormat plain;
                            plain.setBackground(Qt::NoBrush);
                            c.mergeCharFormat(plain);
                        }
                    }
                }
                QTextTableFormat format = table->format();
                format.setBorderCollapse(true);
                format.setCellSpacing(0);
                if (segment.table && frame == doc->rootFrame())
                    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
                table->setFormat(format);
            }
            styleTables(child);
        }
    };
    styleTables(doc->rootFrame());
    cursor.endEditBlock();
    segment.doc = std::move(doc);
}

void HtmlLayout::layoutSegments()
{
    const bool bounded = _availableWidth > 0;
    // The pictures' sizes depend on the width they may take.
    for (auto &p : _pictures) {
        if (p.url.isEmpty()) {
            p.size = QSizeF(0, 0);
        } else if (p.state == PictureLoader::State::Failed) {
            p.size = QSizeF(_brokenIconSize, _brokenIconSize);
        } else if (p.state == PictureLoader::State::Loading) {
            p.size = (p.requested.width() > 0 && p.requested.height() > 0) ? p.requested : QSizeF(_progressSize, _progressSize);
        } else {
            QSizeF natural = p.image.deviceIndependentSize();
            if (p.requested.width() > 0 && p.requested.height() > 0)
                natural = p.requested;
            else if (p.requested.width() > 0 && natural.width() > 0)
                natural = QSizeF(p.requested.width(), natural.height() * p.requested.width() / natural.width());
            else if (p.requested.height() > 0 && natural.height() > 0)
                natural = QSizeF(natural.width() * p.requested.height() / natural.height(), p.requested.height());
            if (bounded && natural.width() > _availableWidth && natural.width() > 0)
                natural = QSizeF(_availableWidth, natural.height() * _availableWidth / natural.width());
            p.size = natural;
        }
    }
    int budget = qMax(0, _maxLines);
    qreal y = 0;
    for (auto &sp : _segments) {
        Segment &s = *sp;
        QTextDocument *doc = s.doc.get();
        // The natural width needs a layout of its own; a bounded text does without it.
        if (s.table || !bounded) {
            doc->setTextWidth(-1);
            s.naturalWidth = doc->idealWidth();
        }
        s.visible = budget > 0;
        if (s.table) {
            s.contentWidth = qMax(s.naturalWidth, _minTableWidth);
            doc->setTextWidth(s.contentWidth);
            s.width = bounded ? qMin(s.contentWidth, _availableWidth) : s.contentWidth;
            int rows = 0;
            for (QTextFrame *child : doc->rootFrame()->childFrames())
                if (auto *table = qobject_cast<QTextTable *>(child))
                    rows += table->rows();
            s.lines = s.visible ? qMin(budget, qMax(1, rows)) : 0;
            _implicitWidth = qMax(_implicitWidth, s.contentWidth);
        } else {
            const qreal width = bounded ? _availableWidth : qCeil(s.naturalWidth);
            doc->setTextWidth(width);
            // Laid out in a given width, the fragment is as wide as its widest line there.
            _implicitWidth = qMax(_implicitWidth, bounded ? doc->idealWidth() : s.naturalWidth);
            s.width = width;
            s.contentWidth = width;
            s.lines = s.visible ? truncate(doc, budget) : 0;
        }
        budget -= s.lines;
        s.height = s.visible ? doc->size().height() : 0;
        s.y = y;
        y += s.height;
        _lineCount += s.lines;
    }
    _implicitWidth = qCeil(_implicitWidth);
    _height = y;
}

static int countLines(QTextDocument *doc)
{
    doc->size(); // lays the whole document out
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        if (block.isVisible() && block.layout())
            lines += block.layout()->lineCount();
    return lines;
}

int HtmlLayout::truncate(QTextDocument *doc, int budget)
{
    int lines = countLines(doc);
    if (lines <= budget)
        return lines;
    _truncated = true;
    int cut = -1;
    int n = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && cut < 0; block = block.next()) {
        QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            if (++n == budget) {
                const QTextLine line = layout->lineAt(i);
                cut = block.position() + line.textStart() + line.textLength();
                break;
            }
        }
    }
    if (cut < 0)
        return lines;
    QTextCursor cursor(doc);
    cursor.setPosition(cut);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Spaces and breaks at the end of the kept line go before the ellipsis does.
    cursor.setPosition(cut);
    const int blockStart = cursor.block().position();
    while (cursor.position() > blockStart) {
        const QChar c = doc->characterAt(cursor.position() - 1);
        if (!c.isSpace() && c != QChar::LineSeparator)
            break;
        cursor.deletePreviousChar();
    }
    QTextCharFormat format = cursor.charFormat();
    if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject) {
        format.setObjectType(QTextFormat::NoObject);
        format.clearProperty(indexProperty);
        format.setVerticalAlignment(QTextCharFormat::AlignNormal);
    }
    cursor.insertText(QStringLiteral("…"), format);
    // Drop what comes before the ellipsis until it fits on the last line.
    while (countLines(doc) > budget) {
        QTextCursor before(doc);
        before.setPosition(doc->characterCount() - 2); // before the ellipsis
        if (before.position() <= before.block().position())
            break;
        before.deletePreviousChar();
    }
    return qMin(countLines(doc), budget);
}

void HtmlLayout::paintSegment(int segment, QPainter *painter)
{
    ensureLayout();
    if (segment < 0 || size_t(segment) >= _segments.size())
        return;
    const Segment &s = *_segments[size_t(segment)];
    if (!s.visible)
        return;
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, _color);
    context.clip = QRectF(0, 0, s.contentWidth, s.height);
    painter->save();
    painter->setClipRect(context.clip, Qt::IntersectClip);
    s.doc->documentLayout()->draw(painter, context);
    painter->restore();
}

QString HtmlLayout::linkAt(int segment, QPointF point)
{
    ensureLayout();
    if (segment < 0 || size_t(segment) >= _segments.size())
        return QString();
    return _segments[size_t(segment)]->doc->documentLayout()->anchorAt(point);
}

QString HtmlLayout::pictureAt(int segment, QPointF point)
{
    ensureLayout();
    for (const ObjectBox &box : pictureBoxes()) {
        if (box.segment != segment || box.source.isEmpty())
            continue;
        const QRectF rect = box.rect.translated(0, -_segments[size_t(segment)]->y);
        if (rect.contains(point))
            return box.source;
    }
    return QString();
}

qreal HtmlLayout::progress(const QString &url) const
{
    const PictureLoader::Entry entry = PictureLoader::instance().entry(url);
    if (entry.state != PictureLoader::State::Loading || entry.total <= 0)
        return -1;
    return qBound(0.0, qreal(entry.received) / qreal(entry.total), 1.0);
}

QString HtmlLayout::plainText()
{
    ensureLayout();
    QString out;
    for (const auto &s : _segments) {
        if (!s->visible)
            continue;
        if (!out.isEmpty())
            out += u'\n';
        out += s->doc->toPlainText();
    }
    return out;
}

qreal HtmlLayout::baselineAt(int segment, int position)
{
    ensureLayout();
    if (segment < 0 || size_t(segment) >= _segments.size())
        return 0;
    const Segment &s = *_segments[size_t(segment)];
    QTextDocument *doc = s.doc.get();
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid() || !block.layout())
        return 0;
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return 0;
    const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
    return s.y + blockRect.top() + line.y() + line.ascent();
}

namespace {

template<typename F>
void forEachObject(QTextDocument *doc, int type, F &&f)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != type)
                continue;
            for (int i = 0; i < fragment.length(); ++i)
                f(block, fragment.position() + i, format.intProperty(indexProperty));
        }
    }
}

} // namespace

QList<HtmlLayout::ObjectBox> HtmlLayout::formulaBoxes()
{
    ensureLayout();
    QList<ObjectBox> out;
    for (size_t si = 0; si < _segments.size(); ++si) {
        const Segment &s = *_segments[si];
        QTextDocument *doc = s.doc.get();
        forEachObject(doc, FormulaObject, [&](const QTextBlock &block, int position, int index) {
            if (index < 0 || size_t(index) >= _formulas.size() || !block.layout())
                return;
            const Formula &f = _formulas[size_t(index)];
            const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
            if (!line.isValid())
                return;
            const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
            const qreal baseline = s.y + blockRect.top() + line.y() + line.ascent();
            const qreal x = blockRect.left() + line.cursorToX(position - block.position());
            const qreal drawnBaseline = f.drawn.isNull() ? qQNaN() : s.y + f.drawn.top() + f.padTop + f.picture.ascent;
            out.append({QRectF(x, baseline - f.picture.ascent, f.picture.width, f.picture.ascent + f.picture.descent),
                        baseline, f.tex, f.ready ? QStringLiteral("ok") : QStringLiteral("pending"), int(si), drawnBaseline});
        });
    }
    return out;
}

QList<HtmlLayout::ObjectBox> HtmlLayout::pictureBoxes()
{
    ensureLayout();
    QList<ObjectBox> out;
    for (size_t si = 0; si < _segments.size(); ++si) {
        const Segment &s = *_segments[si];
        QTextDocument *doc = s.doc.get();
        forEachObject(doc, PictureObject, [&](const QTextBlock &block, int position, int index) {
            if (index < 0 || size_t(index) >= _pictures.size() || !block.layout())
                return;
            const Picture &p = _pictures[size_t(index)];
            const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
            if (!line.isValid())
                return;
            const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
            const qreal baseline = s.y + blockRect.top() + line.y() + line.ascent();
            const qreal x = blockRect.left() + line.cursorToX(position - block.position());
            QString state = QStringLiteral("none");
            if (!p.url.isEmpty())
                state = p.state == PictureLoader::State::Loaded ? QStringLiteral("loaded")
                        : p.state == PictureLoader::State::Failed ? QStringLiteral("failed")
                                                                   : QStringLiteral("loading");
            out.append({QRectF(x, baseline - p.size.height(), p.size.width(), p.size.height()), baseline, p.url, state, int(si), qQNaN()});
        });
    }
    return out;
}

void HtmlLayout::onFormulaReady(const QString &key)
{
    if (!_pendingFormulas.remove(key))
        return;
    if (_pendingFormulas.isEmpty())
        invalidate();
}

void HtmlLayout::onPictureChanged(const QString &url)
{
    if (!_pictureUrls.contains(url))
        return;
    const PictureLoader::Entry entry = PictureLoader::instance().entry(url);
    for (const auto &p : _pictures) {
        if (p.url == url && p.state != entry.state) {
            invalidate();
            return;
        }
    }
    ++_progressRevision;
    Q_EMIT progressChanged();
}

#include "html_layout.moc"
