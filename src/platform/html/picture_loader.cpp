#include "picture_loader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

PictureLoader &PictureLoader::instance()
{
    static PictureLoader *loader = new PictureLoader;
    return *loader;
}

PictureLoader::PictureLoader()
    : _network(new QNetworkAccessManager(this))
    , _done(128 * 1024 * 1024)
{
}

bool PictureLoader::isAllowed(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

PictureLoader::Entry PictureLoader::entry(const QString &url)
{
    if (const Entry *done = _done.object(url))
        return *done;
    const auto loading = _loading.constFind(url);
    if (loading != _loading.constEnd())
        return *loading;
    start(url);
    if (const Entry *done = _done.object(url))
        return *done;
    return _loading.value(url);
}

void PictureLoader::start(const QString &url)
{
    const QUrl parsed(url);
    if (!isAllowed(parsed)) {
        auto *failed = new Entry;
        failed->state = State::Failed;
        _done.insert(url, failed, 1);
        return;
    }
    _loading.insert(url, Entry());
    QNetworkRequest request(parsed);
    // Redirects are followed only to http and https addresses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = _network->get(request);
    _replies.insert(url, reply);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isAllowed(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, url](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            reply->abort();
            return;
        }
        auto it = _loading.find(url);
        if (it == _loading.end())
            return;
        it->received = received;
        it->total = total > 0 ? total : -1;
        Q_EMIT changed(url);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
}

void PictureLoader::finish(QNetworkReply *reply, const QString &url)
{
    reply->deleteLater();
    if (_replies.value(url) != reply)
        return; // cleared meanwhile
    _replies.remove(url);
    auto *done = new Entry(_loading.take(url));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        QByteArray data = reply->readAll();
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        done->image = reader.read();
    }
    done->state = done->image.isNull() ? State::Failed : State::Loaded;

    _done.insert(url, done, qBound<qsizetype>(1, done->image.sizeInBytes(), _done.maxCost() / 8));
    Q_EMIT changed(url);
}

void PictureLoader::clear()
{
    const auto replies = _replies;
    _replies.clear();
    _loading.clear();
    for (QNetworkReply *reply : replies)
        reply->abort();
    _done.clear();
}
