/*
 * Downloads pictures by URL, decodes them on a worker thread and remembers the outcome, failures
 * included. entry() answers from the tables or registers the URL in _loading and has start() run
 * on the loader's thread; the reply then passes through finish() and the decoder to store(), which
 * moves the entry to _done. The mutex guards those two tables, while replies and watchers are used
 * on the loader's thread alone. clear() empties everything, so each later step first checks that
 * its URL is still wanted.
 */
#include "platform/html/picture_loader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QtConcurrent>
#include <utility>

PictureLoader &PictureLoader::instance()
{
    // The first call may come from any thread, hence the move to the application's thread, which
    // takes the network manager along as a child. The application object must exist by then.
    static PictureLoader *loader = [] {
        auto *l = new PictureLoader;
        l->moveToThread(QCoreApplication::instance()->thread());
        // Its HTTP client's worker thread must be gone before the application object is:
        // an event it dispatched then would reach an application half destroyed.
        qAddPostRoutine([] { instance().endNetwork(); });
        return l;
    }();
    return *loader;
}

// The cache limit is in bytes, matching the costs that store() gives.
PictureLoader::PictureLoader(QObject *parent)
    : QObject(parent), _network(new QNetworkAccessManager(this)), _done(128 * 1024 * 1024)
{}

// Downloads are aborted while the loader is still whole, so that what they tell finds it so.
PictureLoader::~PictureLoader()
{
    endNetwork();
}

namespace {

// Runs on a pool thread and touches no member. Orientation stored in the picture is applied, and
// data that cannot be read gives a null image, which store() records as a failure.
QImage decode(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

// Applied to the first address and again to each redirect target.
bool PictureLoader::isAllowed(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

PictureLoader::Entry PictureLoader::entry(const QString &url)
{
    {
        QMutexLocker lock(&_mutex);
        if (const Entry *done = _done.object(url))
            return *done;
        const auto loading = _loading.constFind(url);
        if (loading != _loading.constEnd())
            return *loading;
        if (!isAllowed(QUrl(url))) {
            auto *failed = new Entry;
            failed->state = State::Failed;
            // Copied before the insert, because the cache then owns the entry and may delete it.
            const Entry out = *failed;
            _done.insert(url, failed, 1);
            return out;
        }
        _loading.insert(url, Entry());
    }
    // The lock is released by now: start() takes the same non-recursive mutex and would deadlock.
    if (QThread::currentThread() == thread())
        start(url);
    else
        QMetaObject::invokeMethod(
            this, [this, url] { start(url); }, Qt::QueuedConnection);
    return Entry();
}

void PictureLoader::start(const QString &url)
{
    {
        QMutexLocker lock(&_mutex);
        // After a clear() and a second request two queued starts can exist for one URL; the first
        // registers a reply and the second stops here.
        if (!_loading.contains(url) || _replies.contains(url))
            return; // cleared meanwhile, or already asked for
    }
    const QUrl parsed(url);
    QNetworkRequest request(parsed);
    // Redirects are followed only to http and https addresses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(30000);
    if (!_network)
        return; // the application has ended
    QNetworkReply *reply = _network->get(request);
    _replies.insert(url, reply);
    // Under this policy the reply waits at each redirect until it is allowed. An abort ends in
    // finish() as an error, so the URL is stored as failed.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isAllowed(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, url](qint64 received, qint64 total) {
        // The announced total refuses a large picture early; the received count covers replies
        // that announce no length.
        if (received > maxBytes || total > maxBytes) {
            reply->abort();
            return;
        }
        {
            QMutexLocker lock(&_mutex);
            auto it = _loading.find(url);
            if (it == _loading.end())
                return;
            it->received = received;
            it->total = total > 0 ? total : -1;
        }
        // Emitted outside the lock, since a receiver may call entry() at once.
        Q_EMIT changed(url);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
}

void PictureLoader::finish(QNetworkReply *reply, const QString &url)
{
    reply->deleteLater();
    // Compares the reply itself, not just the URL: after a clear() the same URL may already have a
    // newer download.
    if (_replies.value(url) != reply)
        return; // cleared meanwhile
    _replies.remove(url);
    // A reply without a status code reads as 0 and so counts as failed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        store(url, QImage());
        return;
    }
    auto *watcher = new QFutureWatcher<QImage>(this);
    _decoding.insert(url, watcher);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url] {
        watcher->deleteLater();
        if (_decoding.value(url) != watcher)
            return; // cleared meanwhile
        _decoding.remove(url);
        store(url, watcher->result());
    });
    // Set after the connection is made, so that the end of a quick decode is not missed.
    watcher->setFuture(QtConcurrent::run(decode, reply->readAll()));
}

// The end of a download: the picture, or a failure when there is none.
void PictureLoader::store(const QString &url, const QImage &image)
{
    {
        QMutexLocker lock(&_mutex);
        if (!_loading.contains(url))
            return; // cleared meanwhile
        auto *done = new Entry(_loading.take(url));
        done->image = image;
        done->state = image.isNull() ? State::Failed : State::Loaded;
        // The cache drops at once whatever costs more than its limit, so the cost is capped at an
        // eighth, 16 MiB. A picture of 6000 by 4000 pixels at 4 bytes each, 96 million bytes, is
        // counted as that; a failure costs 1.
        _done.insert(url, done, qBound<qsizetype>(1, image.sizeInBytes(), _done.maxCost() / 8));
    }
    Q_EMIT changed(url);
}

void PictureLoader::endNetwork()
{
    clear();
    // The null pointer stops any start() still queued and makes a second call harmless to the
    // manager.
    delete std::exchange(_network, nullptr);
}

void PictureLoader::clear()
{
    // abort() can run finish() at once, which edits _replies. Looping over a copy with the table
    // already empty makes finish() return early.
    const auto replies = _replies;
    _replies.clear();
    // A picture being decoded is dropped with its watcher; the worker's result goes nowhere.
    qDeleteAll(std::exchange(_decoding, {}));
    {
        QMutexLocker lock(&_mutex);
        _loading.clear();
        _done.clear();
    }
    for (QNetworkReply *reply : replies)
        reply->abort();
}

#include "moc_picture_loader.cpp"
