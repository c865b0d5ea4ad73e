#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QSizeF>
#include <optional>

// The zoom of the picture viewer: the transformation of the picture within the viewer (a
// scale and a translation, identity at first). A double tap zooms twofold about the last
// press, or back to identity when the last double tap zoomed in; pinching, the wheel and
// dragging zoom and move within the limits, and leave that choice as it was. Within the
// limits the picture always covers the viewer: it may be made larger, up to five times, not
// smaller than it fits, and not moved so far that the viewer shows beyond it.
class ImageDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QMatrix4x4 matrix READ matrix NOTIFY matrixChanged)
    Q_PROPERTY(bool zoomed READ isZoomed NOTIFY zoomedChanged)
    Q_PROPERTY(QSizeF viewportSize READ viewportSize WRITE setViewportSize NOTIFY viewportSizeChanged)
public:
    static constexpr qreal minScale = 0.2;
    static constexpr qreal maxScale = 5.0;
    static constexpr qreal doubleTapScale = 2.0;
    // Zoom of one wheel step (120 eighths of a degree).
    static constexpr qreal wheelStepScale = 1.1;

    explicit ImageDialogState(QObject *parent = nullptr);

    QMatrix4x4 matrix() const;
    bool isZoomed() const { return _isZoomed; }
    QSizeF viewportSize() const { return _viewport; }
    void setViewportSize(const QSizeF &size);
    qreal scale() const { return _scale; }
    QPointF offset() const { return _offset; }

    Q_INVOKABLE void tapDown(QPointF position) { _doubleTapDetails = position; }
    Q_INVOKABLE void doubleTap();
    Q_INVOKABLE void beginPinch(QPointF centroid);
    // `scale` is the pinch's own since it began.
    Q_INVOKABLE void updatePinch(qreal scale, QPointF centroid);
    Q_INVOKABLE void wheel(QPointF position, qreal angleDelta);
    Q_INVOKABLE void beginPan();
    // `offset` is the drag's own since it began.
    Q_INVOKABLE void updatePan(QPointF offset);

Q_SIGNALS:
    void matrixChanged();
    void zoomedChanged();
    void viewportSizeChanged();

private:
    void set(qreal scale, QPointF offset);
    // Scale and offset brought within the limits.
    qreal boundedScale(qreal scale) const;
    QPointF boundedOffset(qreal scale, QPointF offset) const;

    qreal _scale = 1;
    QPointF _offset;
    bool _isZoomed = false;
    std::optional<QPointF> _doubleTapDetails;
    QSizeF _viewport;
    // Where a pinch or drag began: the scale, the offset, and the picture's point under it.
    qreal _startScale = 1;
    QPointF _startOffset;
    QPointF _anchor;
};

// Opens the picture viewer over the page for a picture's address; the route's id, 0 when it
// could not be opened.
quint64 showImageDialog(const QString &imageUrl);
