/*
 * Shows the picture at a URL, fitted and centred in the item, and reports its loading state. A new
 * URL or a change in PictureLoader leads to refresh(), which derives status, progress and image
 * afresh from the loader's entry; updatePaintNode() then turns a changed image into a texture.
 */
#include "components/lesson/network_picture.h"

#include "platform/html/picture_loader.h"

#include <QQuickWindow>
#include <QSGImageNode>

NetworkPicture::NetworkPicture(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    // The loader reports changes for any URL, hence the comparison. With `this` as context, the
    // connection ends with the item.
    connect(&PictureLoader::instance(), &PictureLoader::changed, this, [this](const QString &url) {
        if (url == _url)
            refresh();
    });
}

void NetworkPicture::setUrl(const QString &url)
{
    if (url == _url)
        return;
    _url = url;
    Q_EMIT urlChanged();
    refresh();
}

void NetworkPicture::refresh()
{
    Status status = Null;
    // Progress stays at -1 while the total is unknown, after a failure and without a URL.
    qreal progress = -1;
    QImage image;
    if (!_url.isEmpty()) {
        const PictureLoader::Entry entry = PictureLoader::instance().entry(_url);
        switch (entry.state) {
        case PictureLoader::State::Loading:
            status = Loading;
            // 50 of 200 bytes gives 0.25; the bound covers a count that runs past the announced
            // total.
            if (entry.total > 0)
                progress = qBound(0.0, double(entry.received) / double(entry.total), 1.0);
            break;
        case PictureLoader::State::Loaded:
            status = Ready;
            progress = 1;
            image = entry.image;
            break;
        case PictureLoader::State::Failed:
            status = Error;
            break;
        }
    }
    if (progress != _progress) {
        _progress = progress;
        Q_EMIT progressChanged();
    }
    // Cache keys tell images apart without comparing pixels. While loading or after a failure
    // `image` is null, so the previous picture goes.
    if (image.cacheKey() != _image.cacheKey() || image.isNull() != _image.isNull()) {
        _image = image;
        _imageChanged = true;
        update();
    }
    // Status comes last, so its handlers find progress and image already up to date.
    if (status != _status) {
        _status = status;
        Q_EMIT statusChanged();
    }
}

void NetworkPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *NetworkPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (_image.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        _imageChanged = false;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        node->setMipmapFiltering(QSGTexture::Linear); // large pictures are shown smaller
        // A fresh node has no texture, so one must be made even if the image is the same as
        // before.
        _imageChanged = true;
    }
    if (_imageChanged) {
        _imageChanged = false;
        node->setTexture(window()->createTextureFromImage(_image));
    }
    // An 800 x 600 picture in a 400 x 400 item becomes 400 x 300 and sits at (0, 50); smaller
    // pictures are enlarged to fit.
    const QSizeF fitted = QSizeF(_image.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
    return node;
}

#include "moc_network_picture.cpp"
