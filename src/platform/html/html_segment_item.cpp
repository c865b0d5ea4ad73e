/*
 * Shows the painted bands of one segment as textured scene graph nodes and turns presses on it
 * into taps. A new layout, segment or size only requests an update; updatePaintNode then pairs
 * visible bands with child nodes by position and uses the cache keys in _shownTiles to see which
 * textures can stay. A press is taken only where targetAt finds a picture or a link, and counts as
 * a tap if the release is near it and on the same target.
 */
#include "platform/html/html_segment_item.h"

#include "platform/html/html_layout_parts.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QStyleHints>

HtmlSegmentItem::HtmlSegmentItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode, and without the accepted
    // button no press would arrive.
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void HtmlSegmentItem::setLayout(HtmlLayout *layout)
{
    if (_layout == layout)
        return;
    // A layout that lives on must no longer trigger repaints of an item that has left it.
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

// The segment's picture at its own size, cut to the item's box, one node for each band of
// it. Uploading the bands that changed is all the drawing left to do here.
QSGNode *HtmlSegmentItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    static const std::vector<HtmlLayout::Tile> none;
    const std::vector<HtmlLayout::Tile> &tiles = _layout ? _layout->segmentTiles(_segment) : none;
    const QRectF box(0, 0, width(), height());
    QSGNode *root = old ? old : new QSGNode;
    int shown = 0;
    for (const HtmlLayout::Tile &t : tiles) {
        const qreal dpr = t.image.devicePixelRatio();
        // Tile positions are in device pixels, the box in item units. At ratio 2, top 200 and rows
        // 100 give a band from 100 to 150, which a box 120 high cuts at 120.
        const QRectF band = QRectF(0, t.top / dpr, t.image.width() / dpr, t.rows / dpr).intersected(box);
        // A band outside the box uses up no node, so the nodes in use stay packed from index 0.
        if (band.isEmpty())
            continue;
        auto *node = static_cast<QSGImageNode *>(root->childAtIndex(shown));
        if (!node) {
            node = window()->createImageNode();
            node->setOwnsTexture(true);
            root->appendChildNode(node);
            // A key of 0 marks a node with no texture yet, so the comparison below uploads one.
            _shownTiles.append(0);
        }
        if (_shownTiles.at(shown) != t.image.cacheKey()) {
            node->setTexture(window()->createTextureFromImage(t.image));
            _shownTiles[shown] = t.image.cacheKey();
        }
        // Back to image pixels, past the rows that precede the band in its image. For that band
        // with above = 1, the source starts at row 1 and is 20 * 2 = 40 rows high.
        node->setSourceRect(
            QRectF(0, t.above + (band.top() * dpr - t.top), band.width() * dpr, band.height() * dpr));
        node->setRect(band);
        node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
        ++shown;
    }
    // Nodes left from a longer list go from the end, together with their keys.
    while (root->childCount() > shown) {
        QSGNode *extra = root->lastChild();
        root->removeChildNode(extra);
        delete extra;
        _shownTiles.removeLast();
    }
    if (shown == 0) {
        delete root;
        return nullptr;
    }
    return root;
}

void HtmlSegmentItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The size decides where bands are cut; a mere move needs no new nodes.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QString HtmlSegmentItem::targetAt(QPointF point, bool *isPicture) const
{
    *isPicture = false;
    if (!_layout)
        return QString();
    // The picture is asked for first, so a picture inside a link answers as a picture.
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
    // Taken and cleared first, so no way out of this function leaves an old press behind.
    const QString pressed = _pressedTarget;
    _pressedTarget.clear();
    if (pressed.isEmpty())
        return;
    // Horizontal and vertical distance added up: 3 across and 4 down count as 7.
    const qreal moved = (event->position() - _pressPoint).manhattanLength();
    bool picture = false;
    // Targets are compared by text, so two places with the same address count as one.
    if (moved <= QGuiApplication::styleHints()->startDragDistance() &&
        targetAt(event->position(), &picture) == pressed)
        tapped(pressed, _pressedPicture);
}

// Another item has taken over the mouse, for instance to scroll, and the release will not come
// here.
void HtmlSegmentItem::mouseUngrabEvent()
{
    _pressedTarget.clear();
}

#include "moc_html_segment_item.cpp"
