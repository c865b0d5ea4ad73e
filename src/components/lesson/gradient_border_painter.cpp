/*
 * Draws a rounded gradient outline and a blurred glow into two cached images and shows them
 * through the scene graph. ensureLayers() redraws the images when the generation, size or pixel
 * ratio differs, and updatePaintNode() makes new textures once _layerRevision has moved on. During
 * a pulse the stepper's callback, pulseFrame(), reaches the node through the shared BorderNodeLink
 * and sets its opacities, passing by both of those steps. paint() shows the same layers through a
 * QPainter instead.
 */
#include "components/lesson/gradient_border_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <array>
#include <cmath>
#include <memory>

namespace {

// Three box blurs in a row come close to a Gaussian blur of `sigma` (pixels).
QVector<int> boxRadii(qreal sigma)
{
    const int passes = 3;
    // The box width that would give the wanted spread in three passes. It is rarely an odd whole
    // number, so the passes are shared out between the odd widths around it.
    const qreal ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // The number of passes that take the smaller width. For sigma 6, ideal is about 12.04, lower
    // 11 and upper 13; m is -72 / -48 = 1.5, rounded to 2, so the radii are 5, 5 and 6.
    const qreal m =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4 * lower - 4);
    const int smaller = int(std::round(m));
    QVector<int> radii;
    for (int i = 0; i < passes; ++i)
        radii.append(((i < smaller ? lower : upper) - 1) / 2);
    return radii;
}

// One box blur of `radius` along rows (or columns) of a premultiplied picture, in place.
void boxBlur(QImage &image, int radius, bool rows)
{
    if (radius <= 0)
        return;
    const int length = rows ? image.width() : image.height();
    const int lines = rows ? image.height() : image.width();
    // Both steps count 32-bit pixels, not bytes: step leads to the next pixel of a line, lineStep
    // to the next line.
    const int step = rows ? 1 : int(image.bytesPerLine() / 4);
    const int lineStep = rows ? int(image.bytesPerLine() / 4) : 1;
    auto *pixels = reinterpret_cast<QRgb *>(image.bits());
    QVector<QRgb> line(length);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        QRgb *at = pixels + qsizetype(l) * lineStep;
        // The line is copied first, because the running sums still need pixels that have been
        // overwritten by then.
        for (int i = 0; i < length; ++i)
            line[i] = at[qsizetype(i) * step];
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return; // transparent beyond the edges
            const QRgb c = line[i];
            sum[0] += sign * qAlpha(c);
            sum[1] += sign * qRed(c);
            sum[2] += sign * qGreen(c);
            sum[3] += sign * qBlue(c);
        };
        // Fills the window of pixel 0 except for its last pixel, which the loop below adds. With
        // radius 5, pixels 0 to 4 are summed here and pixel 5 follows; after that each step costs
        // one pixel in and one out, whatever the radius.
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            // The divisor is the full window even near the edges, so the picture fades out there.
            // Averaging premultiplied values keeps clear pixels from tinting the result.
            at[qsizetype(i) * step] =
                qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(i - radius, -1);
        }
    }
}

void gaussianBlur(QImage &image, qreal sigma)
{
    for (int radius : boxRadii(sigma)) {
        // A pass along the rows and one along the columns together act as a square box, for far
        // less work.
        boxBlur(image, radius, true);
        boxBlur(image, radius, false);
    }
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// The item's node while it has one; used on the render thread while the UI thread waits.
struct BorderNodeLink
{
    // Set by BorderNode's constructor and cleared by its destructor.
    QSGNode *node = nullptr;
};

GradientBorderPainter::GradientBorderPainter(QQuickItem *parent)
    : QQuickItem(parent), _startColor(QColor(255, 79, 202, 51)), _endColor(QColor(30, 249, 255, 51)),
      _link(std::make_shared<BorderNodeLink>()), _stepper(this, [this] { pulseFrame(); })
{
    // Without this flag Qt Quick does not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

GradientBorderPainter::~GradientBorderPainter() = default;

void GradientBorderPainter::setPulsing(bool pulsing)
{
    if (pulsing == _pulsing)
        return;
    _pulsing = pulsing;
    Q_EMIT pulsingChanged();
    // The stepper is switched before the repaint because shownValue() depends on it: after a stop,
    // the item shows _animationValue again.
    updatePulse(window());
    update();
}

qreal GradientBorderPainter::pulseAt(qint64 elapsed)
{
    // At 1800 ms of a 2400 ms round trip the pulse is on its way back: 2 - 1.5 = 0.5. A negative
    // time counts as 0.
    const qint64 t = qMax<qint64>(0, elapsed) % (2 * pulseMs);
    return t < pulseMs ? qreal(t) / pulseMs : 2 - qreal(t) / pulseMs;
}

qreal GradientBorderPainter::shownValue() const
{
    return _stepper.isMoving() ? pulseAt(_stepper.elapsed()) : _animationValue;
}

void GradientBorderPainter::updatePulse(QQuickWindow *window)
{
    // A `pulsing` set while QML is still building the item does not start the pulse;
    // componentComplete() asks again.
    _stepper.setMoving(_pulsing && isVisible() && window && isComponentComplete());
}

void GradientBorderPainter::componentComplete()
{
    QQuickItem::componentComplete();
    updatePulse(window());
}

void GradientBorderPainter::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // The window is taken from the change itself. It is null when the item leaves its scene,
        // and updatePulse() then stops the pulse.
        _stepper.watch(value.window);
        updatePulse(value.window);
    }
    if (change == ItemVisibleHasChanged)
        updatePulse(window());
}

void GradientBorderPainter::invalidate()
{
    // This only marks the images as outdated, so several setters in a row cost one redraw, at the
    // next ensureLayers().
    ++_generation;
    Q_EMIT layersChanged();
    update();
}

void GradientBorderPainter::setStartColor(const QColor &color)
{
    if (color != _startColor) {
        _startColor = color;
        invalidate();
    }
}

void GradientBorderPainter::setEndColor(const QColor &color)
{
    if (color != _endColor) {
        _endColor = color;
        invalidate();
    }
}

void GradientBorderPainter::setStrokeWidth(qreal width)
{
    if (width != _strokeWidth) {
        _strokeWidth = width;
        invalidate();
    }
}

void GradientBorderPainter::setRadius(qreal radius)
{
    if (radius != _radius) {
        _radius = radius;
        invalidate();
    }
}

void GradientBorderPainter::setAnimationValue(qreal value)
{
    if (value == _animationValue)
        return;
    // Stored during a pulse too, but shown only once the pulse has stopped.
    _animationValue = value;
    Q_EMIT animationValueChanged();
    update();
}

void GradientBorderPainter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no repaint, since the layers are laid out in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void GradientBorderPainter::ensureLayers(qreal devicePixelRatio)
{
    const QSizeF area = size();
    // _generation starts at 1 and _layersBuilt at 0, so the first call gets past this check.
    if (_layersBuilt == _generation && _layerSize == area && _layerRatio == devicePixelRatio)
        return;
    _layersBuilt = _generation;
    ++_layerRevision;
    _layerSize = area;
    _layerRatio = devicePixelRatio;
    _border = {};
    _glow = {};
    if (area.isEmpty())
        return;

    // The gradient runs over the item's own area, whatever part of it a layer covers.
    QLinearGradient gradient(0, 0, 0, area.height());
    gradient.setColorAt(0, _startColor);
    gradient.setColorAt(1, _endColor);
    auto draw = [&](Layer &layer, qreal scale, const QRectF &outline, qreal width) {
        // At scale 1, an item of 300 x 100 with a pad of 23 gets an image of 346 x 146 pixels.
        const QSize pixels = ((area + QSizeF(2 * layer.pad, 2 * layer.pad)) * scale).toSize();
        layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.image.fill(Qt::transparent);
        QPainter painter(&layer.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        // Puts the item's origin at (pad, pad) in the image, so outline and gradient can both use
        // item coordinates.
        painter.translate(layer.pad, layer.pad);
        painter.setPen(QPen(QBrush(gradient), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedRect(outline, _radius));
    };

    // Half the stroke lies outside the outline, and one unit more leaves room for the smoothed
    // edge: a stroke of 4 gives 2 + 1 = 3.
    _border.pad = std::ceil(_strokeWidth / 2) + 1;
    draw(_border, devicePixelRatio, QRectF(QPointF(0, 0), area), _strokeWidth);

    // The glow is soft: half the resolution is enough, and a quarter of the work.
    const qreal glowScale = devicePixelRatio / 2;
    // Half the line plus three sigma, past which a Gaussian has all but faded: 5 + 18 = 23.
    _glow.pad = glowWidth / 2 + std::ceil(3 * glowSigma);
    draw(_glow, glowScale,
         QRectF(glowInset, glowInset, area.width() - 2 * glowInset, area.height() - 2 * glowInset),
         glowWidth);
    // Sigma is converted to the glow image's own pixels: at a ratio of 1 that is 6 x 0.5 = 3.
    gaussianBlur(_glow.image, glowSigma * glowScale);
}

void GradientBorderPainter::paint(QPainter *painter)
{
    if (shownValue() <= 0)
        return;
    ensureLayers(1);
    auto drawLayer = [&](const Layer &layer, qreal opacity) {
        if (layer.image.isNull() || opacity <= 0)
            return;
        painter->save();
        painter->setOpacity(opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(-layer.pad, -layer.pad, width() + 2 * layer.pad, height() + 2 * layer.pad),
                           layer.image);
        painter->restore();
    };
    drawLayer(_glow, glowLayerOpacity());
    drawLayer(_border, borderOpacity());
}

namespace {

// Two pictures, each under an opacity of its own: the glow, then the border over it. Each is
// drawn as four bands along the edges; the clear middle is left out, so a pulse blends only
// where there is something to see.
class BorderNode : public QSGNode
{
public:
    struct Part
    {
        QSGOpacityNode *opacity = nullptr;
        std::array<QSGImageNode *, 4> bands{};
        std::unique_ptr<QSGTexture> texture;
    };
    explicit BorderNode(std::shared_ptr<BorderNodeLink> link) : link(std::move(link))
    {
        this->link->node = this;
    }
    ~BorderNode() override
    {
        // A newer node may have registered itself already, and its entry must stay.
        if (link->node == this)
            link->node = nullptr;
    }
    Part glow;
    Part border;
    quint64 generation = 0;
    // Shared ownership keeps the link valid for the destructor even if the node outlives the item.
    std::shared_ptr<BorderNodeLink> link;
};

// The four bands of `outer` around `inner` (top, bottom, left, right); an empty inner rect
// leaves the whole of `outer` in the first band.
std::array<QRectF, 4> bands(const QRectF &outer, const QRectF &inner)
{
    if (inner.isEmpty())
        return {outer, QRectF(), QRectF(), QRectF()};
    // Top and bottom take the full width, left and right only the height between them, so the
    // corners are not blended twice.
    return {QRectF(outer.left(), outer.top(), outer.width(), inner.top() - outer.top()),
            QRectF(outer.left(), inner.bottom(), outer.width(), outer.bottom() - inner.bottom()),
            QRectF(outer.left(), inner.top(), inner.left() - outer.left(), inner.height()),
            QRectF(inner.right(), inner.top(), outer.right() - inner.right(), inner.height())};
}

} // namespace

QSGNode *GradientBorderPainter::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<BorderNode *>(old);
    const qreal value = shownValue();
    // At value 0 a running pulse still gets a node, since pulseFrame() needs one to work on, and
    // an existing node is kept and made transparent.
    if (width() <= 0 || height() <= 0 || (value <= 0 && !_stepper.isMoving() && !node)) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new BorderNode(_link);
        for (BorderNode::Part *part : {&node->glow, &node->border}) {
            part->opacity = new QSGOpacityNode;
            for (QSGImageNode *&band : part->bands) {
                band = window()->createImageNode();
                // The four bands share one texture, which their Part owns; a band must not delete
                // it.
                band->setOwnsTexture(false);
                band->setFiltering(QSGTexture::Linear);
                part->opacity->appendChildNode(band);
            }
            node->appendChildNode(part->opacity);
        }
    }
    ensureLayers(window()->effectiveDevicePixelRatio());
    const QRectF area(0, 0, width(), height());
    auto place = [&](BorderNode::Part &part, const Layer &layer, qreal reach, qreal opacity) {
        // A new node has generation 0 while _layerRevision is at least 1 by now, so it gets its
        // textures even when the images were not redrawn.
        if (node->generation != _layerRevision) {
            part.texture.reset(layer.image.isNull() ? nullptr
                                                    : window()->createTextureFromImage(layer.image));
            for (QSGImageNode *band : part.bands)
                band->setTexture(part.texture.get());
        }
        const QRectF outer = area.adjusted(-layer.pad, -layer.pad, layer.pad, layer.pad);
        // Image pixels per item unit, used to turn a band's place around the item into its place
        // in the picture.
        const qreal scale = layer.image.isNull() ? 1 : layer.image.width() / outer.width();
        const std::array<QRectF, 4> rects = bands(outer, area.adjusted(reach, reach, -reach, -reach));
        for (int k = 0; k < 4; ++k) {
            part.bands[k]->setRect(rects[k]);
            part.bands[k]->setSourceRect(
                QRectF((rects[k].topLeft() - outer.topLeft()) * scale, rects[k].size() * scale));
        }
        part.opacity->setOpacity(part.texture ? opacity : 0);
    };
    // How far in from the edges each layer reaches: its line and, at the corners, the radius.
    place(node->glow, _glow, glowInset + glowWidth / 2 + std::ceil(3 * glowSigma) + _radius + 1,
          glowOpacityAt(value));
    // With a stroke of 4 and a radius of 15 the reach is 18, so a 300 x 100 item leaves out a
    // middle of 264 x 64. At a height of 36 or less there is no middle, and the first band takes
    // the whole picture.
    place(node->border, _border, _strokeWidth / 2 + _radius + 1, borderOpacityAt(value));
    // Set only after both parts are placed, because place() compares it for each of them.
    node->generation = _layerRevision;
    return node;
}

void GradientBorderPainter::pulseFrame()
{
    auto *node = static_cast<BorderNode *>(_link->node);
    if (!node)
        return;
    // The opacities must follow the same rules as in updatePaintNode(), or the border would jump
    // at a repaint. After 600 ms the value is 0.5, which gives the border 0.5 and the glow 0.3.
    const qreal value = pulseAt(_stepper.elapsed());
    node->glow.opacity->setOpacity(node->glow.texture ? glowOpacityAt(value) : 0);
    node->border.opacity->setOpacity(node->border.texture ? borderOpacityAt(value) : 0);
}

#include "moc_gradient_border_painter.cpp"
