#include "platform/html/html_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

namespace html_layout_detail {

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
    const qreal top =
        doc->documentLayout()->blockBoundingRect(first).top() + first.layout()->lineAt(0).y() - margin;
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
                if (doc->characterAt(at) != QChar::ObjectReplacementCharacter ||
                    doc->characterAt(at - 1) == QChar::LineSeparator)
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
            p.size = (p.requested.width() > 0 && p.requested.height() > 0)
                         ? p.requested
                         : QSizeF(par.progressSize, par.progressSize);
        } else {
            QSizeF natural = p.image.deviceIndependentSize();
            if (p.requested.width() > 0 && p.requested.height() > 0)
                natural = p.requested;
            else if (p.requested.width() > 0 && natural.width() > 0)
                natural =
                    QSizeF(p.requested.width(), natural.height() * p.requested.width() / natural.width());
            else if (p.requested.height() > 0 && natural.height() > 0)
                natural =
                    QSizeF(natural.width() * p.requested.height() / natural.height(), p.requested.height());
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
        if (qobject_cast<QTextTable *>(child) || format.background().style() != Qt::NoBrush ||
            format.border() > 0 || drawsAcross(child))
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
        if ((format.alignment() & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) ||
            block.textDirection() == Qt::RightToLeft || format.background().style() != Qt::NoBrush ||
            format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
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
        s.tiles = cut(image, size_t(&sp - r.segments.data()));
        for (const Tile &t : s.tiles)
            r.bytes += t.image.sizeInBytes();
    }
}

// The segment's picture in bands; a band that the result before holds the same is shared.
Tiles Builder::cut(const QImage &image, size_t segment) const
{
    static const Tiles none;
    const Tiles &before = segment < _earlier.size() ? _earlier[segment] : none;
    Tiles tiles;
    for (int top = 0; top < image.height(); top += Tile::rowsPerTile) {
        Tile t;
        t.top = top;
        t.rows = qMin(Tile::rowsPerTile, image.height() - top);
        t.above = top > 0 ? 1 : 0;
        const int below = top + t.rows < image.height() ? 1 : 0;
        if (t.rows == image.height()) {
            t.image = image; // one band: the picture itself
        } else {
            t.image = image.copy(0, top - t.above, image.width(), t.above + t.rows + below);
            t.image.setDevicePixelRatio(image.devicePixelRatio());
        }
        const size_t i = tiles.size();
        if (i < before.size() && before[i] == t)
            t.image = before[i].image;
        tiles.push_back(std::move(t));
    }
    return tiles;
}

} // namespace html_layout_detail
