/*
 * Measures and paints the inline formulas and pictures of a laid-out text document. The text
 * layout asks intrinsicSize for an object's box and later hands drawObject the rectangle it chose;
 * both look the object up by the index stored in its text format, in one shared Result. Formulas
 * are set on the baseline of their text line, loaded pictures fill their rectangle, and failed
 * ones get an icon that is recoloured and cached here. The Result is only pointed to, so it must
 * outlive the handler.
 */
#pragma once

#include "platform/html/html_layout_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QObject>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

namespace html_layout_detail {

// Keeps the shape and replaces the colour: SourceIn writes the fill scaled by the alpha already in
// each pixel, so transparent pixels stay transparent and soft edges stay soft. The source's own
// colours have no effect.
inline QImage tinted(const QImage &source, const QColor &color)
{
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

// Sizes and draws the formulas and pictures that stand in the text as single characters.
class HtmlObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit HtmlObjectHandler(const HtmlLayout::Result *result) : _result(result) {}

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        if (format.objectType() == QTextFormat::ImageObject)
            return QSizeF(0, 0); // a placeholder not yet replaced: nothing is loaded for it
        // A format without this property reads as 0, the first entry, so whoever inserts an object
        // must set it.
        const int index = format.intProperty(indexProperty);
        if (format.objectType() == HtmlLayout::FormulaObject) {
            if (index >= 0 && size_t(index) < _result->formulas.size())
                return _result->formulas[size_t(index)].size;
        } else if (index >= 0 && size_t(index) < _result->pictures.size()) {
            return _result->pictures[size_t(index)].size;
        }
        // An index outside its list takes no room in the line instead of failing.
        return QSizeF(0, 0);
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override
    {
        if (format.objectType() == QTextFormat::ImageObject)
            return;
        const int index = format.intProperty(indexProperty);
        if (format.objectType() == HtmlLayout::FormulaObject) {
            if (index < 0 || size_t(index) >= _result->formulas.size())
                return;
            const auto &f = _result->formulas[size_t(index)];
            // The last argument is the baseline used when no text line is found. With the
            // rectangle's top at 100, padTop 2 and ascent 12 it is 114.
            const qreal baseline =
                baselineOf(rect, doc, posInDocument, rect.top() + f.padTop + f.picture.ascent);
            // The picture hangs from the baseline: at 114, with ascent 12 and descent 4, it covers
            // 102 to 118.
            const QRectF target(rect.left(), baseline - f.picture.ascent, f.picture.width,
                                f.picture.ascent + f.picture.descent);
            // Stored before the ready test, so the place is known even while there is no image to
            // draw. It is written through a const reference, so the field has to be mutable.
            f.drawn = target;
            if (!f.ready || f.picture.image.isNull())
                return;
            painter->drawImage(target, f.picture.image);
            if (!f.trailingGlyphs.isEmpty()) {
                painter->save();
                painter->setPen(f.trailingColor.isValid() ? f.trailingColor : _result->params.color);
                // The top plus the ascent is the baseline again, so the glyphs start at the
                // picture's right edge on the formula's own baseline, shifted by trailingOrigin.
                const QPointF origin =
                    QPointF(target.right(), target.top() + f.picture.ascent) + f.trailingOrigin;
                for (const QGlyphRun &run : f.trailingGlyphs)
                    painter->drawGlyphRun(origin, run);
                painter->restore();
            }
            return;
        }
        if (index < 0 || size_t(index) >= _result->pictures.size())
            return;
        const auto &p = _result->pictures[size_t(index)];
        // A picture still loading matches neither branch, and its box stays blank.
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
        // One icon is kept, for the last colour asked for. The null test makes the first call
        // build it even if the colour equals the initial _iconColor.
        if (_iconColor != color || _icon.isNull()) {
            static const QImage source(QStringLiteral(":/assets/images/html/broken_image.png"));
            if (source.isNull()) {
                // Without the application's pictures (some tools): a plain framed square.
                QImage fallback(48, 48, QImage::Format_ARGB32_Premultiplied);
                fallback.fill(Qt::transparent);
                QPainter p(&fallback);
                // Black serves only as opaque ink, since tinted() replaces it.
                p.setPen(QPen(Qt::black, 4));
                p.drawRect(QRectF(6, 6, 36, 36));
                p.drawLine(QPointF(6, 42), QPointF(42, 6));
                // The painter must let go of the image before tinted() reads it.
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
        const QTextLine line = block.isValid() && block.layout()
                                   ? block.layout()->lineForTextPosition(position - block.position())
                                   : QTextLine();
        if (!line.isValid())
            return fallback;
        // Leading counts only if the line was laid out with it, and a negative one counts as zero.
        const qreal lineHeight =
            line.ascent() + line.descent() + (line.leadingIncluded() ? qMax(0.0, line.leading()) : 0.0);
        // Undoes the centring. For a line of ascent 20 and descent 6 and an object 16 high at 105,
        // the line starts at 105 - (26 - 16) / 2 = 100 and the baseline is 120.
        const qreal lineTop = rect.top() - (lineHeight - rect.height()) / 2;
        return lineTop + line.ascent();
    }

    const HtmlLayout::Result *_result;
    QImage _icon;
    QColor _iconColor;
};

} // namespace html_layout_detail
