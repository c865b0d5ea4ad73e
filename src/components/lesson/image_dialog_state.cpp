/*
 * Keeps a picture's scale and offset and changes them for double taps, pinches, wheel turns and
 * pans, announcing each real change through set(). Pinch and pan work from the state saved by
 * their begin call, so that call must come first; the wheel works from the current state.
 */
#include "components/lesson/image_dialog_state.h"

#include "routes/navigator.h"

#include <cmath>

ImageDialogState::ImageDialogState(QObject *parent) : QObject(parent) {}

QMatrix4x4 ImageDialogState::matrix() const
{
    // A point is scaled first and then moved, so the offset is in viewer units.
    QMatrix4x4 m;
    m.translate(float(_offset.x()), float(_offset.y()));
    m.scale(float(_scale), float(_scale));
    return m;
}

void ImageDialogState::setViewportSize(const QSizeF &size)
{
    if (size == _viewport)
        return;
    _viewport = size;
    Q_EMIT viewportSizeChanged();
}

void ImageDialogState::set(qreal scale, QPointF offset)
{
    if (scale == _scale && offset == _offset)
        return;
    _scale = scale;
    _offset = offset;
    Q_EMIT matrixChanged();
}

// Pressed at (100, 50), zooming in sets the offset to (-100, -50); the point stays put, as 2 x 100
// - 100 = 100.
void ImageDialogState::doubleTap()
{
    if (_isZoomed) {
        set(1, QPointF());
    } else {
        // Twofold about the pressed point p: a translation by p, the scale, a translation by -p.
        const QPointF p = _doubleTapDetails.value_or(QPointF());
        set(doubleTapScale, p - doubleTapScale * p);
    }
    _isZoomed = !_isZoomed;
    Q_EMIT zoomedChanged();
}

qreal ImageDialogState::boundedScale(qreal scale) const
{
    // The picture may not become smaller than the viewer it covers.
    return qBound(qMax(minScale, 1.0), scale, maxScale);
}

QPointF ImageDialogState::boundedOffset(qreal scale, QPointF offset) const
{
    if (_viewport.isEmpty())
        return offset;
    // A 400 x 300 viewer at scale 2 allows offsets from (-400, -300) to (0, 0). The scale must be
    // at least 1, or the lower bound would exceed the upper.
    const QPointF least(_viewport.width() * (1 - scale), _viewport.height() * (1 - scale));
    return {qBound(least.x(), offset.x(), 0.0), qBound(least.y(), offset.y(), 0.0)};
}

void ImageDialogState::beginPinch(QPointF centroid)
{
    _startScale = _scale;
    _startOffset = _offset;
    // Undoes the transformation: at scale 2 and offset (-100, -50), a centroid of (200, 150) lies
    // on picture point (150, 100).
    _anchor = (centroid - _offset) / _scale;
}

void ImageDialogState::updatePinch(qreal scale, QPointF centroid)
{
    // Written this way round, the test also turns away NaN.
    if (!(scale > 0))
        return;
    const qreal next = boundedScale(_startScale * scale);
    // The picture's point that was under the fingers stays under them.
    set(next, boundedOffset(next, centroid - _anchor * next));
}

void ImageDialogState::wheel(QPointF position, qreal angleDelta)
{
    // Part steps work too: a delta of 60 zooms by the square root of 1.1, and -120 divides by 1.1.
    const qreal next = boundedScale(_scale * std::pow(wheelStepScale, angleDelta / 120));
    const QPointF anchor = (position - _offset) / _scale;
    set(next, boundedOffset(next, position - anchor * next));
}

void ImageDialogState::beginPan()
{
    _startScale = _scale;
    _startOffset = _offset;
}

void ImageDialogState::updatePan(QPointF offset)
{
    set(_scale, boundedOffset(_scale, _startOffset + offset));
}

quint64 showImageDialog(const QString &imageUrl)
{
    return Navigator::instance().showDialog(QStringLiteral("ImageDialog"),
                                            {{QStringLiteral("imageUrl"), imageUrl}});
}

#include "moc_image_dialog_state.cpp"
