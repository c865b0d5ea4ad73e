#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>

#include "pages/BreakthroughPractice/pdf_preview.h"

// One page of a preview's PDF, fitted into the item and centred. Pages are rendered on a
// worker thread at the item's size in device pixels; the UI thread only uploads the
// finished picture, so turning pages never waits for the renderer.
class PdfPageItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PdfPreview *preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    // A picture of the page has been shown.
    Q_PROPERTY(bool rendered READ rendered NOTIFY renderedChanged)
public:
    explicit PdfPageItem(QQuickItem *parent = nullptr);

    PdfPreview *preview() const { return _preview; }
    void setPreview(PdfPreview *preview);
    int page() const { return _page; }
    void setPage(int page);
    bool rendered() const { return _rendered; }

Q_SIGNALS:
    void previewChanged();
    void pageChanged();
    void renderedChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void requestRender();
    void takeRender(const QImage &image, quint64 serial);
    QRectF fittedRect() const;

    QPointer<PdfPreview> _preview;
    int _page = 0;
    QRectF _pageRect; // where the page is drawn, kept for the render thread
    QImage _image;
    bool _imageChanged = false;
    bool _rendered = false;
    quint64 _serial = 0;
    QSize _requested;
};
