/*
 * Draws a PDF page in three stages. requestRender() works out the target rectangle and pixel size
 * on the UI thread and hands a job to the thread pool, takeRender() receives the picture back on
 * the UI thread, and updatePaintNode() turns it into a texture. A serial number ties a picture to
 * the latest request, so late results are dropped.
 */
#include "pages/BreakthroughPractice/pdf_page_item.h"

#include "pages/BreakthroughPractice/pdf_preview.h"

#include <QCoreApplication>
#include <QPdfDocument>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>

PdfPageItem::PdfPageItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void PdfPageItem::setPreview(PdfPreview *preview)
{
    if (_preview == preview)
        return;
    if (_preview)
        disconnect(_preview, nullptr, this, nullptr);
    _preview = preview;
    if (_preview)
        connect(_preview, &PdfPreview::stateChanged, this, &PdfPageItem::requestRender);
    // Forgets the last size, since a new document at the same size would otherwise look already
    // requested.
    _requested = {};
    requestRender();
    Q_EMIT previewChanged();
}

void PdfPageItem::setPage(int page)
{
    if (_page == page)
        return;
    _page = page;
    _requested = {};
    requestRender();
    Q_EMIT pageChanged();
}

void PdfPageItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        requestRender();
}

void PdfPageItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        requestRender();
}

// A 600 by 800 page in a 400 by 400 item becomes 300 by 400, drawn from x = 50. At a pixel ratio
// of 2 it is rendered at 600 by 800 pixels.
QRectF PdfPageItem::fittedRect() const
{
    if (!_preview || !_preview->document() || width() <= 0 || height() <= 0)
        return {};
    const QSizeF points = _preview->pagePointSize(_page);
    if (points.isEmpty())
        return {};
    const QSizeF fitted = points.scaled(size(), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void PdfPageItem::requestRender()
{
    const std::shared_ptr<QPdfDocument> document = _preview ? _preview->document() : nullptr;
    const QRectF rect = fittedRect();
    if (rect != _pageRect) {
        // Until the new picture arrives, the old one is stretched into this rectangle.
        _pageRect = rect;
        update();
    }
    if (!document || rect.isEmpty())
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (rect.size() * dpr).toSize();
    if (pixels == _requested)
        return;
    _requested = pixels;
    const quint64 serial = ++_serial;
    const int page = _page;
    const QPointer<PdfPageItem> self(this);
    // The job shares ownership of the document, which therefore survives the preview, and works on
    // copies so that it never reads the item.
    QThreadPool::globalInstance()->start([document, page, pixels, serial, self] {
        const QImage image = document->render(page, pixels);
        // Back on the UI thread, where the item may be gone by now.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, image, serial] {
                if (self)
                    self->takeRender(image, serial);
            },
            Qt::QueuedConnection);
    });
}

void PdfPageItem::takeRender(const QImage &image, quint64 serial)
{
    // If the page is turned twice quickly, render 1 may finish after render 2 was requested; it is
    // discarded.
    if (serial != _serial)
        return;
    _image = image;
    _imageChanged = true;
    update();
    if (!_rendered) {
        _rendered = true;
        Q_EMIT renderedChanged();
    }
}

QSGNode *PdfPageItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (_image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        // A fresh node has no texture, even when the picture was uploaded to an earlier node.
        _imageChanged = true;
    }
    if (_imageChanged) {
        // The node owns its texture, so setting a new one frees the old.
        node->setTexture(window()->createTextureFromImage(_image));
        _imageChanged = false;
    }
    node->setRect(_pageRect);
    node->setFiltering(QSGTexture::Linear);
    return node;
}

#include "moc_pdf_page_item.cpp"
