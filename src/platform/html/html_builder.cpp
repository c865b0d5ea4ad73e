#include "platform/html/html_builder.h"

#include "platform/html/html_fragment.h"
#include "platform/html/html_object_handler.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QThread>
#include <functional>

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

namespace html_layout_detail {

namespace {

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

} // namespace

bool Builder::run()
{
    r.handler = std::make_unique<HtmlObjectHandler>(&r);
    if (par.html.isEmpty())
        return true;
    QStringList formulas;
    const QString body = HtmlFragment::dropFaultyStyles(HtmlFragment::extractFormulas(par.html, &formulas));
    const QList<HtmlFragment::Segment> parts =
        HtmlFragment::splitTables(QStringLiteral("<div>") + body + QStringLiteral("</div>"));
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
    std::unique_ptr<QTextDocument> doc = newDocument(html);
    const QList<Placeholder> placeholders = placeholdersOf(doc.get());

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
            placeFormula(doc.get(), cursor, it->position, formulas.at(n), index,
                         {format, textFormat, resolved});
            continue;
        }
        placePicture(cursor, image, index, format);
    }

    styleBlocks(doc.get());
    styleTables(doc.get(), doc->rootFrame(), segment.table);
    cursor.endEditBlock();
    segment.doc = std::move(doc);
}

// An empty document for one segment, set up as the fragment asks, with `html` in it.
std::unique_ptr<QTextDocument> Builder::newDocument(const QString &html) const
{
    auto doc = std::make_unique<SafeDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    doc->documentLayout()->registerHandler(FormulaObject, r.handler.get());
    doc->documentLayout()->registerHandler(PictureObject, r.handler.get());
    // The renderer's own handler would read the file that a placeholder's "src" names, at
    // every layout, before the placeholder is replaced by a formula or a picture.
    doc->documentLayout()->registerHandler(QTextFormat::ImageObject, r.handler.get());

    const qreal px = par.textPx;
    QFont font(par.family);
    font.setPixelSize(qMax(1, qRound(px)));
    doc->setDefaultFont(font);

    const QString border = QStringLiteral("%1px solid %2")
                               .arg(QString::number(par.borderWidth, 'f', 3), par.color.name(QColor::HexRgb));
    doc->setDefaultStyleSheet(QStringLiteral("th { padding: 4px; border: %1; background-color: "
                                             "rgba(255,255,255,20%); text-align: center; font-weight: 700; }"
                                             "td { padding: 4px; border: %1; text-align: center; }")
                                  .arg(border));
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(Qt::Alignment(par.align));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    doc->setHtml(html);
    return doc;
}

// The placeholders the renderer made for formulas and pictures.
QList<Builder::Placeholder> Builder::placeholdersOf(QTextDocument *doc)
{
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
    return placeholders;
}

// The formula `tex` in place of the placeholder selected by `cursor` at `position`: its
// picture when the renderer has it, the renderer's message when it could not convert it,
// else a formula still to come.
void Builder::placeFormula(QTextDocument *doc, QTextCursor &cursor, int position, const QString &tex,
                           int index, PlaceholderFormats formats)
{
    QTextCharFormat &format = formats.object;
    const QTextCharFormat &textFormat = formats.text;
    const QFont &resolved = formats.font;
    QFont mathFont = resolved;
    if (par.mathSizeFixed)
        mathFont.setPixelSize(qMax(1, qRound(par.textPx)));
    TexRequest request;
    request.tex = tex;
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
            return;
        }
        f.picture = *picture;
        f.ready = true;
        takeTrailingPunctuation(doc, position, f);
        fitToBaseline(f, resolved);
    } else {
        r.pendingFormulas.insert(f.key);
        f.size = QSizeF(0, 0);
    }
    format.setObjectType(FormulaObject);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    format.setProperty(indexProperty, int(r.formulas.size()));
    r.formulas.push_back(std::move(f));
    cursor.setCharFormat(format);
}

// Closing punctuation after the formula at `position` goes with it.
void Builder::takeTrailingPunctuation(QTextDocument *doc, int position, Formula &f)
{
    static const QString closing = QStringLiteral("，。、；：？！）》」』】〕,.;:?!)]}%");
    QTextCursor after(doc);
    after.setPosition(position + 1);
    while (f.trailing.size() < 2 && closing.contains(doc->characterAt(after.position())) &&
           after.block().contains(after.position() + 1)) {
        const QTextCharFormat punctuationFormat = [&] {
            QTextCursor c(doc);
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
}

// The box the text layout gets for a converted formula, in the font `resolved` of the
// text around it, with room for the punctuation it took.
void Builder::fitToBaseline(Formula &f, const QFont &resolved)
{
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
}

// The picture `image` names in place of the placeholder selected by `cursor`.
void Builder::placePicture(QTextCursor &cursor, const QTextImageFormat &image, int index,
                           QTextCharFormat format)
{
    Picture p;
    p.url = image.name().trimmed();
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
void Builder::styleBlocks(QTextDocument *doc)
{
    const qreal px = par.textPx;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(QTextFormat::BlockAlignment))
            format.setAlignment(Qt::Alignment(par.align));
        const qreal blockPx = pixelSizeOf(block.charFormat().font().resolve(doc->defaultFont()));
        format.setLineHeight(par.lineHeight * qMax(blockPx, px), QTextBlockFormat::MinimumHeight);
        QTextCursor(block).setBlockFormat(format);
    }
}

// Tables: cell borders collapse into single rules; a table segment's table is at least its
// box wide.
void Builder::styleTables(QTextDocument *doc, QTextFrame *frame, bool tableSegment)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            plainCellText(doc, table);
            QTextTableFormat format = table->format();
            format.setBorderCollapse(true);
            format.setCellSpacing(0);
            if (tableSegment && frame == doc->rootFrame())
                format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table->setFormat(format);
        }
        styleTables(doc, child, tableSegment);
    }
}

// A cell's background is the cell's, not also the text's inside it.
void Builder::plainCellText(QTextDocument *doc, QTextTable *table)
{
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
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
                QTextCursor c(doc);
                c.setPosition(position);
                c.setPosition(position + length, QTextCursor::KeepAnchor);
                QTextCharFormat plain;
                plain.setBackground(Qt::NoBrush);
                c.mergeCharFormat(plain);
            }
        }
    }
}

std::shared_ptr<Result> compute(const Params &params, const std::atomic_bool *cancel,
                                const std::vector<Tiles> &earlier)
{
    auto result = std::make_shared<Result>();
    result->params = params;
    Builder builder(*result, cancel, earlier);
    if (!builder.run())
        return nullptr;
    return result;
}

} // namespace html_layout_detail
