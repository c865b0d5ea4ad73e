#include "html_segment_item.h"

#include "html_layout.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>

HtmlSegmentItem::HtmlSegmentItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void HtmlSegmentItem::setLayout(HtmlLayout *layout)
{
    if (_layout == layout)
        return;
    if (_layout)
        disconnect(_layout, nullptr, this, nullptr);
    _layout = layout;
    if (_layout)
        connect(_layout, &HtmlLayout::layoutChanged, this, [this] { update(); });
    Q_EMIT layoutChanged();
    update();
}

void HtmlSegmentItem::setSegment(int segment)
{
    if (_segment == segment)
        return;
    _segment = segment;
    Q_EMIT segmentChanged();
    update();
}

void HtmlSegmentItem::paint(QPainter *painter)
{
    if (!_layout)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    _layout->paintSegment(_segment, painter);
}

QString HtmlSegmentItem::targetAt(QPointF point, bool *isPicture) const
{
    *isPicture = false;
    if (!_layout)
        return QString();
    const QString picture = _layout->pictureAt(_segment, point);
    if (!picture.isEmpty()) {
        *isPicture = true;
        return picture;
    }
    return _layout->linkAt(_segment, point);
}

void HtmlSegmentItem::tapped(const QString &target, bool isPicture)
{
    if (isPicture) {
        qDebug().noquote() << "Ontap image: " + target;
        Q_EMIT imageTapped(target);
    } else {
        // Links are shown but never followed.
        qDebug().noquote() << "Opening " + target + "...";
    }
}

void HtmlSegmentItem::mousePressEvent(QMouseEvent *event)
{
    bool picture = false;
    const QString target = targetAt(event->position(), &picture);
    if (target.isEmpty()) {
        event->ignore();
        return;
    }
    _pressedTarget = target;
    _pressedPicture = picture;
    _pressPoint = event->position();
    event->accept();
}

void HtmlSegmentItem::mouseReleaseEvent(QMouseEvent *event)
{
    const QString pressed = _pressedTarget;
    _pressedTarget.clear();
    if (pressed.isEmpty())
        return;
    const qreal moved = (event->position() - _pressPoint).manhattanLength();
    bool picture = false;
    if (moved <= QGuiApplication::styleHints()->startDragDistance() && targetAt(event->position(), &picture) == pressed)
        tapped(pressed, _pressedPicture);
}

void HtmlSegmentItem::mouseUngrabEvent()
{
    _pressedTarget.clear();
}
