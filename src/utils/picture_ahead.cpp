#include "utils/picture_ahead.h"

#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <future>

namespace {

struct PictureAheadState
{
    QMutex mutex;
    QString path;
    QSize size;
    std::future<QImage> image; // not valid once handed out
};

PictureAheadState &pictureAheadState()
{
    static PictureAheadState a;
    return a;
}

// Decoded to cover `size` when one is given, else at its own size.
QImage decodeToCover(const QString &path, const QSize &size)
{
    QImageReader reader(QStringLiteral(":/") + path);
    const QSize own = reader.size();
    if (size.width() > 0 && size.height() > 0 && own.isValid() && own != size)
        reader.setScaledSize(own.scaled(size, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

namespace PictureAhead {

void start(const QString &path, const QSize &size)
{
    PictureAheadState &a = pictureAheadState();
    QMutexLocker lock(&a.mutex);
    if (a.image.valid())
        return; // one picture at a time
    a.path = path;
    a.size = size;
    a.image = std::async(std::launch::async, [path, size] { return decodeToCover(path, size); });
}

QUrl source(const QString &path)
{
    PictureAheadState &a = pictureAheadState();
    QMutexLocker lock(&a.mutex);
    if (a.image.valid() && a.path == path)
        return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(providerName), path));
    return QUrl(QStringLiteral("qrc:/") + path);
}

QImage take(const QString &path, const QSize &size)
{
    {
        PictureAheadState &a = pictureAheadState();
        QMutexLocker lock(&a.mutex);
        if (a.image.valid() && a.path == path) {
            QImage image = a.image.get();
            if (a.size == size)
                return image;
        }
    }
    return decodeToCover(path, size);
}

} // namespace PictureAhead
