#include "utils/picture_ahead.h"

#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <future>
#include <list>

namespace {

struct PictureAheadEntry
{
    QString path;
    QSize size;
    std::future<QImage> image; // not valid once handed out
};

struct PictureAheadState
{
    QMutex mutex;
    std::list<PictureAheadEntry> pictures; // each decoded on a thread of its own
    // Every path started: its views keep the provider's URL once it is handed out, so a view
    // that asks again finds it in Qt's picture cache instead of reading the resource anew.
    QStringList started;
    PictureAheadEntry *find(const QString &path)
    {
        for (PictureAheadEntry &e : pictures) {
            if (e.image.valid() && e.path == path)
                return &e;
        }
        return nullptr;
    }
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
    if (a.find(path))
        return; // one decoding of a picture at a time
    a.pictures.remove_if([](const PictureAheadEntry &e) { return !e.image.valid(); });
    if (!a.started.contains(path))
        a.started.append(path);
    a.pictures.push_back(
        {path, size, std::async(std::launch::async, [path, size] { return decodeToCover(path, size); })});
}

QUrl source(const QString &path)
{
    PictureAheadState &a = pictureAheadState();
    QMutexLocker lock(&a.mutex);
    if (a.started.contains(path))
        return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(providerName), path));
    return QUrl(QStringLiteral("qrc:/") + path);
}

QImage take(const QString &path, const QSize &size)
{
    {
        PictureAheadState &a = pictureAheadState();
        QMutexLocker lock(&a.mutex);
        if (PictureAheadEntry *e = a.find(path)) {
            QImage image = e->image.get();
            if (e->size == size)
                return image;
        }
    }
    return decodeToCover(path, size);
}

} // namespace PictureAhead
