/*
 * Finds where formulas and pictures ended up once a fragment is laid out, and turns that into
 * boxes for tests and tools and into the per-segment maps QML reads. Each object is found by
 * walking a segment's document for characters of its object type, whose format carries an index
 * into the result's formulas or pictures. Positions come from the finished text layout, so the
 * segments need their documents laid out and their y set beforehand. The box functions give column
 * coordinates; describe() takes the picture boxes and turns them back into segment coordinates.
 */
#include "platform/html/html_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariantMap>
#include <cmath>

namespace html_layout_detail {

namespace {

template <typename F> void forEachObject(QTextDocument *doc, int type, F &&f)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != type)
                continue;
            // Neighbouring characters with equal formats share one fragment, so a fragment may
            // hold several objects: one at position 5 with length 2 calls f for 5 and for 6, with
            // the same index.
            for (int i = 0; i < fragment.length(); ++i)
                f(block, fragment.position() + i, format.intProperty(indexProperty));
        }
    }
}

} // namespace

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
            // Lines count positions from the start of their block, while `position` counts from
            // the start of the document.
            const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
            if (!line.isValid())
                return;
            const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
            // Sums the offsets of segment, block and line: s.y 100, block top 20, line y 5 and
            // ascent 18 give a baseline at 143.
            const qreal baseline = s.y + blockRect.top() + line.y() + line.ascent();
            const qreal x = blockRect.left() + line.cursorToX(position - block.position());
            // NaN stands for a formula with no drawn rectangle recorded, as 0 would be a valid y.
            const qreal drawnBaseline = f.drawn.isNull() ? qQNaN() : s.y + f.drawn.top() + f.picture.ascent;
            // Built from the picture's ascent and descent, not from f.size, which includes the
            // padding: baseline 143, ascent 14 and descent 6 give a top of 129 and a height of 20.
            out.append({QRectF(x, baseline - f.picture.ascent, f.picture.width,
                               f.picture.ascent + f.picture.descent),
                        baseline, f.tex, f.ready ? QStringLiteral("ok") : QStringLiteral("pending"), int(si),
                        drawnBaseline});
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
                state = p.state == PictureLoader::State::Loaded   ? QStringLiteral("loaded")
                        : p.state == PictureLoader::State::Failed ? QStringLiteral("failed")
                                                                  : QStringLiteral("loading");
            // A picture stands on the baseline with nothing below it: baseline 143 and height 40
            // give a top of 103.
            out.append({QRectF(x, baseline - p.size.height(), p.size.width(), p.size.height()), baseline,
                        p.url, state, int(si), qQNaN()});
        });
    }
    return out;
}

// What QML reads of the segments, made once per result.
void Builder::describe()
{
    // Finding the boxes walks every document, so it is skipped when no picture is loading.
    const QList<HtmlLayout::ObjectBox> boxes =
        r.loadingPictures() ? pictureBoxesOf(r) : QList<HtmlLayout::ObjectBox>();
    for (size_t i = 0; i < r.segments.size(); ++i) {
        const Segment &s = *r.segments[i];
        QVariantList loading;
        for (const auto &box : boxes) {
            if (box.segment != int(i) || box.state != QLatin1String("loading"))
                continue;
            // Only y needs converting, since segments are offset in the column by y alone.
            loading.append(QVariantMap{{QStringLiteral("x"), box.rect.x()},
                                       {QStringLiteral("y"), box.rect.y() - s.y},
                                       {QStringLiteral("width"), box.rect.width()},
                                       {QStringLiteral("height"), box.rect.height()},
                                       {QStringLiteral("url"), box.source}});
        }
        // Appends without clearing, so a second call on the same result would list each segment
        // twice.
        r.segmentInfos.append(QVariantMap{{QStringLiteral("table"), s.table},
                                          {QStringLiteral("visible"), s.visible},
                                          {QStringLiteral("y"), s.y},
                                          {QStringLiteral("width"), s.width},
                                          {QStringLiteral("height"), s.height},
                                          {QStringLiteral("contentWidth"), s.contentWidth},
                                          {QStringLiteral("loading"), loading}});
    }
}

} // namespace html_layout_detail
