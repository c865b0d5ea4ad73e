#pragma once

#include <QPointer>
#include <QQuickItem>

#include "platform/html/html_layout.h"

// Shows one segment of an HtmlLayout, as the layout thread painted it, and answers taps
// on its pictures and links. Presses anywhere else are left to the items below, so a
// caller's own tap area still works.
class HtmlSegmentItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HtmlLayout *layout READ layout WRITE setLayout NOTIFY layoutChanged)
    Q_PROPERTY(int segment READ segment WRITE setSegment NOTIFY segmentChanged)
public:
    explicit HtmlSegmentItem(QQuickItem *parent = nullptr);

    HtmlLayout *layout() const { return _layout; }
    void setLayout(HtmlLayout *layout);
    int segment() const { return _segment; }
    void setSegment(int segment);

Q_SIGNALS:
    void layoutChanged();
    void segmentChanged();
    void imageTapped(const QString &url);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    QString targetAt(QPointF point, bool *isPicture) const;
    void tapped(const QString &target, bool isPicture);

    QPointer<HtmlLayout> _layout;
    int _segment = 0;
    QString _pressedTarget;
    bool _pressedPicture = false;
    QPointF _pressPoint;
    QList<qint64> _shownTiles; // cache keys of the bands in the nodes, top to bottom
};
