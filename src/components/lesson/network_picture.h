#pragma once

#include <QImage>
#include <QQuickItem>

// A picture named by an http or https address (any other is an error), fetched through the
// application's picture loader, which keeps it for the run: a picture already shown in an
// answer appears at once. It is drawn whole inside the item and centred.
class NetworkPicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The share loaded, 0 to 1, or -1 while the size is not known.
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)
public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit NetworkPicture(QQuickItem *parent = nullptr);

    QString url() const { return _url; }
    void setUrl(const QString &url);
    Status status() const { return _status; }
    qreal progress() const { return _progress; }
    QSize pictureSize() const { return _image.size(); }

Q_SIGNALS:
    void urlChanged();
    void statusChanged();
    void progressChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void refresh();

    QString _url;
    Status _status = Null;
    qreal _progress = -1;
    QImage _image;
    bool _imageChanged = false;
};
