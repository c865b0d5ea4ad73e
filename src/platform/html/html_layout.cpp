#include "html_layout.h"

#include "html_fragment.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QThread>
#include <QThreadPool>
#include <cmath>
#include <functional>

namespace {

constexpr int indexProperty = 0x100000 + 1; // QTextFormat::UserProperty + 1
constexpr int FormulaObject = HtmlLayout::FormulaObject;
constexpr int PictureObject = HtmlLayout::PictureObject;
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

QString HtmlLayout::Params::key() const
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(color.name(QColor::HexArgb), QString::number(textPx, 'g', 8), mathSizeFixed ? QStringLiteral("1") : QStringLiteral("0"),
                    QString::number(align), QString::number(lineHeight, 'g', 8), QString::number(maxLines),
                    QString::number(availableWidth, 'g', 10), QString::number(minTableWidth, 'g', 8), QString::number(borderWidth, 'g', 8)) +
           QStringLiteral("|%1|%2|%3|%4|").arg(QString::number(brokenIconSize, 'g', 8), QString::number(progressSize, 'g', 8),
                                               QString::number(dpr, 'g', 8), family) +
           html;
}

namespace html_layout_detail {

struct Formula
{
    QString tex;
    QString key;
    TexPicture picture;
    bool ready = false;
    qreal padTop = 0;
    QSizeF size; // padded box handed to the text layout
    mutable QRectF drawn; // where its picture was last drawn, for tests and tools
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

struct Picture
{
    QString url;
    QSizeF requested; // width and height attributes (0: not given)
    PictureLoader::State state = PictureLoader::State::Loading;
    QImage image;
    QSizeF size;
    int segment = 0;
    int position = 0;
};

struct Segment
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
    QImage image; // the segment painted, at the device pixel ratio
};

} // namespace html_layout_detail

using html_layout_detail::Formula;
using html_layout_detail::Picture;
using html_layout_detail::Segment;

// One laid-out and painted fragment. Made on a layout thread (or the UI thread, when a C++
// read cannot wait), then only read on the UI thread, where views of the same fragment
// with the same parameters may share it.
struct HtmlLayout::Result
{
    Params params;
    std::unique_ptr<HtmlObjectHandler> handler;
    std::vector<std::unique_ptr<Segment>> segments;
    std::vector<Formula> formulas;
    std::vector<Picture> pictures;
    QSet<QString> pendingFormulas;
    QSet<QString> pictureUrls;
    bool truncated = false;
    int lineCount = 0;
    qreal implicitWidth = 0;
    qreal height = 0;
    QVariantList segmentInfos;
    qsizetype bytes = 0; // of the pictures it holds

    ~Result();

    bool loadingPictures() const
    {
        for (const auto &p : pictures)
            if (!p.url.isEmpty() && p.state == PictureLoader::State::Loading)
                return true;
        return false;
    }
    bool complete() const { return pendingFormulas.isEmpty() && !loadingPictures(); }

    // Hands the documents to another thread; called on the thread that has them.
    void moveToThread(QThread *thread);
};

// Sizes and draws the formulas and pictures that stand in the text as single characters.
class HtmlObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit HtmlObjectHandler(const HtmlLayout::Result *result)
        : _result(result)
    {
    }

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const int index = format.intProperty(indexProperty);
        if (format.objectType() == HtmlLayout::FormulaObject) {
            if (index >= 0 && size_t(index) < _result->formulas.size())
                return _result->formulas[size_t(index)].size;
        } else if (index >= 0 && size_t(index) < _result->pictures.size()) {
            return _result->pictures[size_t(index)].size;
        }
        return QSizeF(0, 0);
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument, const QTextFormat &format) override
    {
        const int index = format.intProperty(indexProperty);
        if (format.objectType() == HtmlLayout::FormulaObject) {
            if (index < 0 || size_t(index) >= _result->formulas.size())
                return;
            const auto &f = _result->formulas[size_t(index)];
            const qreal baseline = baselineOf(rect, doc, posInDocument, rect.top() + f.padTop + f.picture.ascent);
            const QRectF target(rect.left(), baseline - f.picture.ascent, f.picture.width,
                                f.picture.ascent + f.picture.descent);
            f.drawn = target;
            if (!f.ready || f.picture.image.isNull())
                return;
            painter->drawImage(target, f.picture.image);
            if (!f.trailingGlyphs.isEmpty()) {
                painter->save();
                painter->setPen(f.trailingColor.isValid() ? f.trailingColor : _result->params.color);
                const QPointF origin = QPointF(target.right(), target.top() + f.picture.ascent) + f.trailingOrigin;
                for (const QGlyphRun &run : f.trailingGlyphs)
                    painter->drawGlyphRun(origin, run);
                painter->restore();
            }
            return;
        }
        if (index < 0 || size_t(index) >= _result->pictures.size())
            return;
        const auto &p = _result->pictures[size_t(index)];
        if (p.state == PictureLoader::State::Loaded && !p.image.isNull()) {
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(rect, p.image);
            painter->restore();
        } else if (p.state == PictureLoader::State::Failed && !p.url.isEmpty()) {
            painter->drawImage(rect, brokenIcon(_result->params.color));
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
    // The baseline of the line that holds the object drawn in `rect`. The layout sizes an
    // object aligned in the middle so that its padded box stands on the baseline, but draws
    // it centred in the height of its line: on a line that text makes taller than the
    // object, that is above the baseline.
    static qreal baselineOf(const QRectF &rect, QTextDocument *doc, int position, qreal fallback)
    {
        const QTextBlock block = doc ? doc->findBlock(position) : QTextBlock();
        const QTextLine line = block.isValid() && block.layout() ? block.layout()->lineForTextPosition(position - block.position())
                                                                : QTextLine();
        if (!line.isValid())
            return fallback;
        const qreal lineHeight = line.ascent() + line.descent() + (line.leadingIncluded() ? qMax(0.0, line.leading()) : 0.0);
        const qreal lineTop = rect.top() - (lineHeight - rect.height()) / 2;
        return lineTop + line.ascent();
    }

    const HtmlLayout::Result *_result;
    QImage _icon;
    QColor _iconColor;
};

HtmlLayout::Result::~Result()
{
    segments.clear(); // the documents refer to the handler
}

void HtmlLayout::Result::moveToThread(QThread *thread)
{
    handler->moveToThread(thread);
    for (auto &s : segments)
        s->doc->moveToThread(thread);
}

namespace {

using Result = HtmlLayout::Result;
using Params = HtmlLayout::Params;

// Builds, lays out and paints one fragment into a Result. Runs on any thread.
class Builder
{
public:
    Builder(Result &result, const std::atomic_bool *cancel)
        : r(result)
        , par(result.params)
        , _cancel(cancel)
    {
    }

    bool run();

private:
    bool cancelled() const { return _cancel && _cancel->load(std::memory_order_relaxed); }
    void buildSegment(Segment &segment, const QString &html, int index, const QStringList &formulas);
    void layoutSegments();
    int truncate(QTextDocument *doc, int budget);
    void paintImages();
    void describe();

    Result &r;
    const Params &par;
    const std::atomic_bool *_cancel;
};

void drawSegment(const Result &r, const Segment &s, QPainter *painter)
{
    if (!s.visible)
        return;
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, r.params.color);
    context.clip = QRectF(0, 0, s.contentWidth, s.height);
    painter->save();
    painter->setClipRect(context.clip, Qt::IntersectClip);
    s.doc->documentLayout()->draw(painter, context);
    painter->restore();
}

bool Builder::run()
{
    r.handler = std::make_unique<HtmlObjectHandler>(&r);
    if (par.html.isEmpty())
        return true;
    QStringList formulas;
    const QString body = HtmlFragment::dropFaultyStyles(HtmlFragment::extractFormulas(par.html, &formulas));
    const QList<HtmlFragment::Segment> parts = HtmlFragment::splitTables(QStringLiteral("<div>") + body + QStringLiteral("</div>"));
    for (const auto &part : parts) {
        if (cancelled())
            return false;
        auto segment = std::make_unique<Segment>();
        segment->table = part.table;
        buildSegment(*segment, part.html, int(r.segments.size()), formulas);
        r.segments.push_back(std::move(segment));
    }
    if (cancelled())
        return false;
    layoutSegments();
    if (cancelled())
        return false;
    paintImages();
    describe();
    return true;
}

void Builder::buildSegment(Segment &segment, const QString &html, int index, const QStringList &formulas)
{
    auto doc = std::make_unique<SafeDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    doc->documentLayout()->registerHandler(FormulaObject, r.handler.get());
    doc->documentLayout()->registerHandler(PictureObject, r.handler.get());

    const qreal px = par.textPx;
    QFont font(par.family);
    font.setPixelSize(qMax(1, qRound(px)));
    doc->setDefaultFont(font);

    const QString border = QStringLiteral("%1px solid %2").arg(QString::number(par.borderWidth, 'f', 3), par.color.name(QColor::HexRgb));
    doc->setDefaultStyleSheet(
        QStringLiteral("th { padding: 4px; border: %1; background-color: rgba(255,255,255,20%); text-align: center; font-weight: 700; }"
                       "td { padding: 4px; border: %1; text-align: center; }")
            .arg(border));
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(Qt::Alignment(par.align));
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
            if (par.mathSizeFixed)
                mathFont.setPixelSize(qMax(1, qRound(px)));
            TexRequest request;
            request.tex = formulas.at(n);
            request.em = QFontMetricsF(mathFont).xHeight() / mathXHeight;
            request.color = par.color;
            request.family = par.family;
            request.dpr = par.dpr;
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
                r.pendingFormulas.insert(f.key);
                f.size = QSizeF(0, 0);
            }
            format.setObjectType(FormulaObject);
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            format.setProperty(indexProperty, int(r.formulas.size()));
            r.formulas.push_back(std::move(f));
            cursor.setCharFormat(format);
            continue;
        }

        Picture p;
        p.url = name.trimmed();
        p.segment = index;
        p.requested = QSizeF(qMax(0.0, image.width()), qMax(0.0, image.height()));
        if (!p.url.isEmpty()) {
            r.pictureUrls.insert(p.url);
            const PictureLoader::Entry entry = PictureLoader::instance().entry(p.url);
            p.state = entry.state;
            p.image = entry.image;
        }
        format.setObjectType(PictureObject);
        format.setVerticalAlignment(QTextCharFormat::AlignNormal); // sits on the baseline
        format.setProperty(indexProperty, int(r.pictures.size()));
        r.pictures.push_back(std::move(p));
        cursor.setCharFormat(format);
    }

    // Line height and alignment of every paragraph.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(QTextFormat::BlockAlignment))
            format.setAlignment(Qt::Alignment(par.align));
        const qreal blockPx = pixelSizeOf(block.charFormat().font().resolve(doc->defaultFont()));
        format.setLineHeight(par.lineHeight * qMax(blockPx, px), QTextBlockFormat::MinimumHeight);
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

// A line made taller by a formula takes the font's leading, which can be negative, so that
// the first line starts above the fragment's top and the formula's top row is cut off.
// The fragment's top margin takes up what sticks out.
static void keepFirstLineInside(QTextDocument *doc)
{
    const QTextBlock first = doc->begin();
    if (!first.isValid() || !first.layout() || first.layout()->lineCount() == 0)
        return;
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    const qreal margin = frame.topMargin();
    const qreal top = doc->documentLayout()->blockBoundingRect(first).top() + first.layout()->lineAt(0).y() - margin;
    const qreal wanted = top < 0 ? qCeil(-top) : 0;
    if (!qFuzzyCompare(wanted + 1, margin + 1)) {
        frame.setTopMargin(wanted);
        doc->rootFrame()->setFrameFormat(frame);
    }
}

// Qt gives a line the height of an inline object that it tried on the line and then moved
// to the next one, with the text centred in it: the object's room is taken twice, once on
// its own line and once, empty, around the text before it. A line break of our own before
// such an object keeps every line where it was and the object out of the line before.
static void breakBeforeWrappedObjects(QTextDocument *doc)
{
    for (int placed = 0; placed < 1000; ++placed) {
        doc->size(); // lays the document out
        int position = -1;
        for (QTextBlock block = doc->begin(); block.isValid() && position < 0; block = block.next()) {
            const QTextLayout *layout = block.layout();
            for (int i = 1; layout && i < layout->lineCount() && position < 0; ++i) {
                const int at = block.position() + layout->lineAt(i).textStart();
                if (doc->characterAt(at) != QChar::ObjectReplacementCharacter || doc->characterAt(at - 1) == QChar::LineSeparator)
                    continue;
                QTextCursor object(doc);
                object.setPosition(at + 1);
                const int type = object.charFormat().objectType();
                if (type == FormulaObject || type == PictureObject)
                    position = at;
            }
        }
        if (position < 0)
            return;
        QTextCursor cursor(doc);
        cursor.setPosition(position);
        QTextCharFormat format = cursor.charFormat(); // of what stands before
        if (format.objectType() != QTextFormat::NoObject) {
            format.setObjectType(QTextFormat::NoObject);
            format.clearProperty(indexProperty);
            format.setVerticalAlignment(QTextCharFormat::AlignNormal);
        }
        cursor.insertText(QString(QChar::LineSeparator), format);
    }
}

void Builder::layoutSegments()
{
    const bool bounded = par.availableWidth > 0;
    // The pictures' sizes depend on the width they may take.
    for (auto &p : r.pictures) {
        if (p.url.isEmpty()) {
            p.size = QSizeF(0, 0);
        } else if (p.state == PictureLoader::State::Failed) {
            p.size = QSizeF(par.brokenIconSize, par.brokenIconSize);
        } else if (p.state == PictureLoader::State::Loading) {
            p.size = (p.requested.width() > 0 && p.requested.height() > 0) ? p.requested : QSizeF(par.progressSize, par.progressSize);
        } else {
            QSizeF natural = p.image.deviceIndependentSize();
            if (p.requested.width() > 0 && p.requested.height() > 0)
                natural = p.requested;
            else if (p.requested.width() > 0 && natural.width() > 0)
                natural = QSizeF(p.requested.width(), natural.height() * p.requested.width() / natural.width());
            else if (p.requested.height() > 0 && natural.height() > 0)
                natural = QSizeF(natural.width() * p.requested.height() / natural.height(), p.requested.height());
            if (bounded && natural.width() > par.availableWidth && natural.width() > 0)
                natural = QSizeF(par.availableWidth, natural.height() * par.availableWidth / natural.width());
            p.size = natural;
        }
    }
    int budget = qMax(0, par.maxLines);
    qreal y = 0;
    for (auto &sp : r.segments) {
        Segment &s = *sp;
        QTextDocument *doc = s.doc.get();
        // The natural width needs a layout of its own; a bounded text does without it.
        if (s.table || !bounded) {
            doc->setTextWidth(-1);
            s.naturalWidth = doc->idealWidth();
        }
        s.visible = budget > 0;
        if (s.table) {
            s.contentWidth = qMax(s.naturalWidth, par.minTableWidth);
            doc->setTextWidth(s.contentWidth);
            s.width = bounded ? qMin(s.contentWidth, par.availableWidth) : s.contentWidth;
            int rows = 0;
            for (QTextFrame *child : doc->rootFrame()->childFrames())
                if (auto *table = qobject_cast<QTextTable *>(child))
                    rows += table->rows();
            s.lines = s.visible ? qMin(budget, qMax(1, rows)) : 0;
            r.implicitWidth = qMax(r.implicitWidth, s.contentWidth);
        } else {
            const qreal width = bounded ? par.availableWidth : qCeil(s.naturalWidth);
            doc->setTextWidth(width);
            if (bounded)
                breakBeforeWrappedObjects(doc);
            // Laid out in a given width, the fragment is as wide as its widest line there.
            r.implicitWidth = qMax(r.implicitWidth, bounded ? doc->idealWidth() : s.naturalWidth);
            s.width = width;
            s.contentWidth = width;
            s.lines = s.visible ? truncate(doc, budget) : 0;
            keepFirstLineInside(doc);
        }
        budget -= s.lines;
        s.height = s.visible ? doc->size().height() : 0;
        s.y = y;
        y += s.height;
        r.lineCount += s.lines;
    }
    r.implicitWidth = qCeil(r.implicitWidth);
    r.height = y;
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

int Builder::truncate(QTextDocument *doc, int budget)
{
    int lines = countLines(doc);
    if (lines <= budget)
        return lines;
    r.truncated = true;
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

// How far right a segment draws: the end of its longest line, with room for the slant of
// italics. A picture no wider than that costs less to paint, upload and blend. The whole
// width when something may reach the right edge anyway: tables, frames or paragraphs with
// a background or a border, rules, and lines that are not flush left.
static bool drawsAcross(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        const QTextFrameFormat format = child->frameFormat();
        if (qobject_cast<QTextTable *>(child) || format.background().style() != Qt::NoBrush || format.border() > 0 || drawsAcross(child))
            return true;
    }
    return false;
}

static qreal inkWidth(const Segment &s, qreal textPx)
{
    QTextDocument *doc = s.doc.get();
    if (s.table || drawsAcross(doc->rootFrame()))
        return s.contentWidth;
    qreal right = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        if (!block.isVisible() || !layout)
            continue;
        const QTextBlockFormat format = block.blockFormat();
        if ((format.alignment() & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) || block.textDirection() == Qt::RightToLeft ||
            format.background().style() != Qt::NoBrush || format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            return s.contentWidth;
        const QRectF rect = doc->documentLayout()->blockBoundingRect(block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            right = qMax(right, rect.left() + line.x() + line.naturalTextWidth());
        }
    }
    return qMin(s.contentWidth, right + 0.5 * textPx);
}

// Each segment painted once, as the item will show it.
void Builder::paintImages()
{
    for (auto &sp : r.segments) {
        Segment &s = *sp;
        if (!s.visible || s.contentWidth <= 0 || s.height <= 0)
            continue;
        const QSize pixels(qCeil(inkWidth(s, par.textPx) * par.dpr), qCeil(s.height * par.dpr));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(par.dpr);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawSegment(r, s, &painter);
        painter.end();
        r.bytes += image.sizeInBytes();
        s.image = std::move(image);
    }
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

QList<HtmlLayout::ObjectBox> formulaBoxesOf(const Result &r)
{
    QList<HtmlLayout::ObjectBox> out;
    for (size_t si = 0; si < r.segments.size(); ++si) {
        const Segment &s = *r.segments[si];
        QTextDocument *doc = s.doc.get();
        forEachObject(doc, FormulaObject, [&](const QTextBlock &block, int position, int index) {
            if (index < 0 || size_t(index) >= r.formulas.size() || !block.layout())
                return;
            const Formula &f = r.formulas[size_t(index)];
            const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
            if (!line.isValid())
                return;
            const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
            const qreal baseline = s.y + blockRect.top() + line.y() + line.ascent();
            const qreal x = blockRect.left() + line.cursorToX(position - block.position());
            const qreal drawnBaseline = f.drawn.isNull() ? qQNaN() : s.y + f.drawn.top() + f.picture.ascent;
            out.append({QRectF(x, baseline - f.picture.ascent, f.picture.width, f.picture.ascent + f.picture.descent),
                        baseline, f.tex, f.ready ? QStringLiteral("ok") : QStringLiteral("pending"), int(si), drawnBaseline});
        });
    }
    return out;
}

QList<HtmlLayout::ObjectBox> pictureBoxesOf(const Result &r)
{
    QList<HtmlLayout::ObjectBox> out;
    for (size_t si = 0; si < r.segments.size(); ++si) {
        const Segment &s = *r.segments[si];
        QTextDocument *doc = s.doc.get();
        forEachObject(doc, PictureObject, [&](const QTextBlock &block, int position, int index) {
            if (index < 0 || size_t(index) >= r.pictures.size() || !block.layout())
                return;
            const Picture &p = r.pictures[size_t(index)];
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

} // namespace

// What QML reads of the segments, made once per result.
void Builder::describe()
{
    const QList<HtmlLayout::ObjectBox> boxes = r.loadingPictures() ? pictureBoxesOf(r) : QList<HtmlLayout::ObjectBox>();
    for (size_t i = 0; i < r.segments.size(); ++i) {
        const Segment &s = *r.segments[i];
        QVariantList loading;
        for (const auto &box : boxes) {
            if (box.segment != int(i) || box.state != QLatin1String("loading"))
                continue;
            loading.append(QVariantMap{{QStringLiteral("x"), box.rect.x()},
                                       {QStringLiteral("y"), box.rect.y() - s.y},
                                       {QStringLiteral("width"), box.rect.width()},
                                       {QStringLiteral("height"), box.rect.height()},
                                       {QStringLiteral("url"), box.source}});
        }
        r.segmentInfos.append(QVariantMap{{QStringLiteral("table"), s.table},
                                          {QStringLiteral("visible"), s.visible},
                                          {QStringLiteral("y"), s.y},
                                          {QStringLiteral("width"), s.width},
                                          {QStringLiteral("height"), s.height},
                                          {QStringLiteral("contentWidth"), s.contentWidth},
                                          {QStringLiteral("loading"), loading}});
    }
}

std::shared_ptr<Result> compute(const Params &params, const std::atomic_bool *cancel)
{
    auto result = std::make_shared<Result>();
    result->params = params;
    Builder builder(*result, cancel);
    if (!builder.run())
        return nullptr;
    return result;
}

} // namespace

// The layout threads, the results kept for views made again, and the way back to the UI
// thread. Lives on the UI thread for the run.
class HtmlLayoutHub : public QObject
{
public:
    static HtmlLayoutHub &instance()
    {
        static HtmlLayoutHub *hub = [] {
            auto *h = new HtmlLayoutHub;
            h->moveToThread(QCoreApplication::instance()->thread());
            return h;
        }();
        return *hub;
    }

    quint64 add(HtmlLayout *layout)
    {
        const quint64 id = ++_lastId;
        _layouts.insert(id, layout);
        return id;
    }
    void remove(quint64 id) { _layouts.remove(id); }

    void start(quint64 id, const Params &params, quint64 generation, std::shared_ptr<std::atomic_bool> cancel)
    {
        ++_inFlight;
        _pool.start([this, id, params, generation, cancel] {
            std::shared_ptr<Result> result;
            if (!cancel->load())
                result = compute(params, cancel.get());
            if (result)
                result->moveToThread(thread());
            QMetaObject::invokeMethod(this, [this, id, result, generation] {
                --_inFlight;
                if (!result)
                    return;
                if (HtmlLayout *layout = _layouts.value(id))
                    layout->deliver(result, generation);
            }, Qt::QueuedConnection);
        });
    }
    int inFlight() const { return _inFlight; }
    bool allSettled() const
    {
        for (const HtmlLayout *layout : _layouts)
            if (!layout->settled())
                return false;
        return true;
    }

    // Results are shared only when nothing in them is still to come.
    std::shared_ptr<const Result> cached(const QString &key)
    {
        Entry *entry = _cache.object(key);
        if (!entry)
            return nullptr;
        for (const auto &p : entry->result->pictures) {
            if (p.url.isEmpty())
                continue;
            const PictureLoader::Entry now = PictureLoader::instance().entry(p.url);
            if (now.state != p.state || now.image.cacheKey() != p.image.cacheKey()) {
                _cache.remove(key);
                return nullptr;
            }
        }
        return entry->result;
    }
    void keep(const QString &key, std::shared_ptr<const Result> result)
    {
        if (!result->complete())
            return;
        const qsizetype cost = qMax<qsizetype>(1, result->bytes / 1024);
        _cache.insert(key, new Entry{std::move(result)}, cost);
    }
    void clearCache() { _cache.clear(); }

private:
    HtmlLayoutHub()
        : _cache(48 * 1024) // kB
    {
        // Qt makes its table for blending text at the first text drawn, with no lock: two layout
        // threads drawing their first text at once could each make one, and lose one (or free
        // it under the other). One letter drawn here makes it before either starts.
        QImage letter(16, 16, QImage::Format_ARGB32_Premultiplied);
        letter.fill(Qt::transparent);
        QPainter(&letter).drawText(QPointF(0, 12), QStringLiteral("x"));
        // Layout threads live for the run, so that their fonts stay loaded.
        _pool.setMaxThreadCount(2);
        _pool.setExpiryTimeout(-1);
        _pool.setObjectName(QStringLiteral("html layout"));
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            _pool.clear();
            _pool.waitForDone();
        });
    }

    struct Entry
    {
        std::shared_ptr<const Result> result;
    };

    QThreadPool _pool;
    QHash<quint64, HtmlLayout *> _layouts;
    QCache<QString, Entry> _cache;
    quint64 _lastId = 0;
    int _inFlight = 0;
};


HtmlLayout::HtmlLayout(QObject *parent)
    : QObject(parent)
{
    _id = HtmlLayoutHub::instance().add(this);
    connect(&TexRenderer::instance(), &TexRenderer::idle, this, [this] {
        // A restarted renderer forgets what was asked of it: ask again.
        if (!_waitingFormulas.isEmpty()) {
            _waitingFormulas.clear();
            invalidate();
        }
    });
    connect(&PictureLoader::instance(), &PictureLoader::changed, this, &HtmlLayout::onPictureChanged);
}

HtmlLayout::~HtmlLayout()
{
    keepStreamed();
    if (_jobCancel)
        _jobCancel->store(true);
    HtmlLayoutHub::instance().remove(_id);
}

void HtmlLayout::classBegin()
{
    _complete = false;
}

void HtmlLayout::componentComplete()
{
    _complete = true;
    schedule();
    if (!_result)
        Q_EMIT layoutChanged(); // the estimate, now that every parameter is set
}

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
    const bool appended = !_input.html.isEmpty() && html.startsWith(_input.html);
    _input.html = html;
    // CSS that cannot be parsed is told once for the fragment; every layout drops it.
    QList<HtmlFragment::CssFault> faults;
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
    if (!std::isfinite(width) || width < 0)
        width = 0;
    if (qFuzzyCompare(width + 1, _input.availableWidth + 1))
        return;
    _input.availableWidth = width;
    takeInput(Change::Input);
}

qreal HtmlLayout::textPixelSize() const
{
    bool ok = false;
    const qreal given = _fontSize.toReal(&ok);
    if (_fontSize.isValid() && !_fontSize.isNull() && ok && given > 0 && std::isfinite(given))
        return given;
    return _defaultFontSize;
}

HtmlLayout::Params HtmlLayout::params() const
{
    Params p = _input;
    p.textPx = textPixelSize();
    p.mathSizeFixed = _fontSize.isValid() && !_fontSize.isNull();
    return p;
}

bool HtmlLayout::upToDate() const
{
    return _result && _resultGeneration == _generation;
}

void HtmlLayout::takeInput(Change change)
{
    if (change == Change::Input)
        keepStreamed();
    Q_EMIT inputChanged();
    invalidate(change);
}

// The last text of a streamed fragment, once it is laid out, is kept for views made again
// when the fragment changes otherwise or goes.
void HtmlLayout::keepStreamed()
{
    if (_appended && upToDate())
        HtmlLayoutHub::instance().keep(_result->params.key(), _result);
}

// Something the layout depends on changed: lay out again, once for all the changes of
// this turn of the event loop.
void HtmlLayout::invalidate(Change change)
{
    ++_generation;
    if (change == Change::Input) {
        _inputGeneration = _generation;
        _appended = false;
    } else if (change == Change::Append) {
        _appended = true;
    }
    Q_EMIT readyChanged();
    schedule();
    if (!_result && _complete)
        Q_EMIT layoutChanged(); // the estimate
}

void HtmlLayout::schedule()
{
    if (!_complete || upToDate())
        return;
    // A result made for the same fragment and parameters is shown at once, with no frame
    // drawn empty in between.
    const Params p = params();
    if (auto hit = HtmlLayoutHub::instance().cached(p.key())) {
        adopt(hit, _generation, true);
        return;
    }
    if (_kickPosted)
        return;
    _kickPosted = true;
    QMetaObject::invokeMethod(this, [this] {
        _kickPosted = false;
        startJob();
    }, Qt::QueuedConnection);
}

void HtmlLayout::startJob()
{
    if (!_complete || upToDate() || _jobGeneration == _generation)
        return;
    if (_jobGeneration >= _inputGeneration)
        return; // more text came meanwhile: this layout is shown first, then the rest is laid out
    const Params p = params();
    if (auto hit = HtmlLayoutHub::instance().cached(p.key())) {
        adopt(hit, _generation, true);
        return;
    }
    if (_jobCancel)
        _jobCancel->store(true); // made for parameters that have changed since
    _jobCancel = std::make_shared<std::atomic_bool>(false);
    _jobGeneration = _generation;
    HtmlLayoutHub::instance().start(_id, p, _generation, _jobCancel);
}

void HtmlLayout::deliver(std::shared_ptr<const Result> result, quint64 generation)
{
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
    if (!_appended)
        HtmlLayoutHub::instance().keep(result->params.key(), result);
    adopt(std::move(result), generation, false);
}

// Reads from C++ do not wait for the layout threads.
void HtmlLayout::ensureLayout()
{
    if (!_complete || upToDate())
        return;
    const Params p = params();
    std::shared_ptr<const Result> result = HtmlLayoutHub::instance().cached(p.key());
    if (!result) {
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

void HtmlLayout::adopt(std::shared_ptr<const Result> result, quint64 generation, bool fromCache)
{
    Q_UNUSED(fromCache);
    _result = std::move(result);
    _resultGeneration = generation;
    // Formulas converted, or pictures arrived, while it was being laid out: lay out again.
    _waitingFormulas.clear();
    bool arrived = false;
    for (const QString &key : _result->pendingFormulas) {
        if (TexRenderer::instance().isPending(key))
            _waitingFormulas.insert(key);
        else
            arrived = true;
    }
    for (const auto &p : _result->pictures) {
        if (!p.url.isEmpty() && PictureLoader::instance().entry(p.url).state != p.state)
            arrived = true;
    }
    watchFormulas(!_waitingFormulas.isEmpty());
    Q_EMIT layoutChanged();
    Q_EMIT readyChanged();
    if (arrived && _waitingFormulas.isEmpty())
        invalidate();
}

void HtmlLayout::watchFormulas(bool on)
{
    if (on == bool(_formulaConnection))
        return;
    if (on)
        _formulaConnection = connect(&TexRenderer::instance(), &TexRenderer::pictureReady, this, &HtmlLayout::onFormulaReady);
    else
        disconnect(_formulaConnection);
}

void HtmlLayout::onFormulaReady(const QString &key)
{
    if (!_waitingFormulas.remove(key))
        return;
    if (_waitingFormulas.isEmpty()) {
        watchFormulas(false);
        invalidate();
    }
}

void HtmlLayout::onPictureChanged(const QString &url)
{
    if (!_result || !_result->pictureUrls.contains(url))
        return;
    const PictureLoader::Entry entry = PictureLoader::instance().entry(url);
    for (const auto &p : _result->pictures) {
        if (p.url == url && p.state != entry.state) {
            if (upToDate())
                invalidate();
            return;
        }
    }
    ++_progressRevision;
    Q_EMIT progressChanged();
}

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
    return _result ? _result->implicitWidth : 0;
}

qreal HtmlLayout::shownHeight() const
{
    if (_result)
        return _result->height;
    if (!_complete)
        return 0;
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
        const qsizetype open = _input.html.indexOf(QLatin1String("<tex>"), at, Qt::CaseInsensitive);
        const qsizetype close = open < 0 ? -1 : _input.html.indexOf(QLatin1String("</tex>"), open, Qt::CaseInsensitive);
        if (close < 0) {
            text += QStringView(_input.html).mid(at);
            break;
        }
        text += QStringView(_input.html).mid(at, open - at);
        const QString tex = _input.html.mid(open + 5, close - open - 5);
        QString visible = tex;
        visible.replace(command, QStringLiteral("x"));
        formulaWidth += visible.size() * 0.45 * px;
        tall = tall || tex.contains(QLatin1String("\\frac")) || tex.contains(QLatin1String("\\begin")) ||
               tex.contains(QLatin1String("\\sum")) || tex.contains(QLatin1String("\\int")) || tex.contains(QLatin1String("\\lim"));
        at = close + 6;
    }
    const int breaks = int(text.count(QLatin1String("<br"), Qt::CaseInsensitive) + text.count(QLatin1String("</p"), Qt::CaseInsensitive) +
                           text.count(QLatin1String("</div"), Qt::CaseInsensitive) + text.count(QLatin1String("<li"), Qt::CaseInsensitive));
    const int rows = int(text.count(QLatin1String("<tr"), Qt::CaseInsensitive));
    const int pictures = int(text.count(QLatin1String("<img"), Qt::CaseInsensitive));
    QFont font(_input.family);
    font.setPixelSize(qMax(1, qRound(px)));
    const qreal width = QFontMetricsF(font).horizontalAdvance(HtmlFragment::decodeEntities(HtmlFragment::stripTags(text))) + formulaWidth;
    const qreal lineHeight = qMax(_input.lineHeight * px, tall ? 2.4 * px : 0.0);
    int lines = 1 + breaks;
    if (_input.availableWidth > 0)
        lines = qMax(lines, int(std::ceil(width / _input.availableWidth)) + breaks);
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

bool HtmlLayout::shownPieced() const
{
    return _result && (_result->segments.size() > 1 || (_result->segments.size() == 1 && _result->segments.front()->table));
}

bool HtmlLayout::shownLoadingPictures() const
{
    return _result && _result->loadingPictures();
}

bool HtmlLayout::settled() const
{
    return upToDate() && _waitingFormulas.isEmpty() && !_result->loadingPictures();
}

bool HtmlLayout::segmentIsTable(int segment) const
{
    return _result && segment >= 0 && size_t(segment) < _result->segments.size() && _result->segments[size_t(segment)]->table;
}

QImage HtmlLayout::segmentImage(int segment) const
{
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return QImage();
    return _result->segments[size_t(segment)]->image;
}

QString HtmlLayout::linkAt(int segment, QPointF point) const
{
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return QString();
    return _result->segments[size_t(segment)]->doc->documentLayout()->anchorAt(point);
}

QString HtmlLayout::pictureAt(int segment, QPointF point) const
{
    if (!_result || segment < 0 || size_t(segment) >= _result->segments.size())
        return QString();
    for (const ObjectBox &box : pictureBoxesOf(*_result)) {
        if (box.segment != segment || box.source.isEmpty())
            continue;
        const QRectF rect = box.rect.translated(0, -_result->segments[size_t(segment)]->y);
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

// Laid out for the current parameters.

qreal HtmlLayout::implicitWidth()
{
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
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return 0;
    const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
    return s.y + blockRect.top() + line.y() + line.ascent();
}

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

#include "html_layout.moc"
#include "moc_html_layout.cpp"
