#pragma once

#include "components/lesson/stepped_marks.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <memory>

class QPainter;
struct BorderNodeLink;

// The pulsing border of the AI panel while an answer streams: a rounded outline coloured by a
// vertical gradient at the opacity `animationValue`, and above 0.1 a blurred glow under it at
// 0.6 x `animationValue`. Nothing is drawn at 0 or less. Both layers are drawn once per size
// (and per colours and stroke); a change of `animationValue` only changes their opacities,
// so a pulse costs the scene graph two opacity values a frame and no painting.
//
// With `pulsing` the item runs the pulse itself while it is shown: the value goes from 0 to 1
// and back, `pulseMs` each way, from 0 each time it shows, on the frames the window draws
// anyway (a `FrameStepper`). `animationValue` is then left as it is.
class GradientBorderPainter : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY layersChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY layersChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY layersChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY layersChanged)
    Q_PROPERTY(qreal animationValue READ animationValue WRITE setAnimationValue NOTIFY animationValueChanged)
    Q_PROPERTY(bool pulsing READ isPulsing WRITE setPulsing NOTIFY pulsingChanged)
public:
    static constexpr int pulseMs = 1200;
    static constexpr qreal glowWidth = 10;
    static constexpr qreal glowSigma = 6;
    static constexpr qreal glowInset = 2;
    static constexpr qreal glowFrom = 0.1; // the glow shows above this value
    static constexpr qreal glowOpacity = 0.6;

    explicit GradientBorderPainter(QQuickItem *parent = nullptr);
    ~GradientBorderPainter() override;

    QColor startColor() const { return _startColor; }
    void setStartColor(const QColor &color);
    QColor endColor() const { return _endColor; }
    void setEndColor(const QColor &color);
    qreal strokeWidth() const { return _strokeWidth; }
    void setStrokeWidth(qreal width);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);
    qreal animationValue() const { return _animationValue; }
    void setAnimationValue(qreal value);

    bool isPulsing() const { return _pulsing; }
    void setPulsing(bool pulsing);
    // The pulse's value after `elapsed` ms of it.
    static qreal pulseAt(qint64 elapsed);
    // The value shown now: the pulse's while it runs, else `animationValue`.
    qreal shownValue() const;

    static qreal borderOpacityAt(qreal value) { return value > 0 ? qMin<qreal>(1, value) : 0; }
    static qreal glowOpacityAt(qreal value)
    {
        return value > glowFrom ? glowOpacity * qMin<qreal>(1, value) : 0;
    }
    qreal borderOpacity() const { return borderOpacityAt(shownValue()); }
    qreal glowLayerOpacity() const { return glowOpacityAt(shownValue()); }

    // Paints what the item shows onto `painter`, over the rectangle (0, 0, width, height).
    void paint(QPainter *painter);

Q_SIGNALS:
    void layersChanged();
    void animationValueChanged();
    void pulsingChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void updatePulse(QQuickWindow *window);
    void pulseFrame();

    // A layer's picture reaches `pad` beyond the item on every side.
    struct Layer
    {
        QImage image;
        qreal pad = 0;
    };
    void invalidate();
    void ensureLayers(qreal devicePixelRatio);

    QColor _startColor;
    QColor _endColor;
    qreal _strokeWidth = 4;
    qreal _radius = 15;
    qreal _animationValue = 0;
    QSizeF _layerSize;
    qreal _layerRatio = 0;
    quint64 _generation = 1;
    quint64 _layersBuilt = 0;
    quint64 _layerRevision = 0; // counts the pictures made, so the scene graph takes new ones
    Layer _border;
    Layer _glow;
    bool _pulsing = false;
    std::shared_ptr<BorderNodeLink> _link;
    FrameStepper _stepper;
};
