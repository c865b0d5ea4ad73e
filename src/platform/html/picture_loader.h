#pragma once

#include <QCache>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Pictures of the HTML view, fetched over http and https only and kept decoded in memory
// for the run. Lives on the UI thread, where it downloads; a downloaded picture is decoded
// on a worker thread and handed back to the UI thread. entry() may be called from any
// thread (the layout threads), changed() comes on the UI thread.
class PictureLoader : public QObject
{
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };
    struct Entry
    {
        State state = State::Loading;
        qint64 received = 0;
        qint64 total = -1; // unknown
        QImage image;
    };

    // Largest picture accepted, in bytes.
    static constexpr qint64 maxBytes = 32 * 1024 * 1024;

    static PictureLoader &instance();
    // The views use instance(); a loader of its own is for tests. A loader that goes while
    // a picture of it is being decoded never receives that picture.
    explicit PictureLoader(QObject *parent = nullptr);
    ~PictureLoader() override;

    // Starts the download the first time a URL is asked for.
    Entry entry(const QString &url);
    void clear();
    // clear(), and no download after it.
    void endNetwork();

    static bool isAllowed(const QUrl &url);
    // Downloaded and being decoded (UI thread).
    bool isDecoding(const QString &url) const { return _decoding.contains(url); }

Q_SIGNALS:
    void changed(const QString &url);

private:
    void start(const QString &url);
    void finish(QNetworkReply *reply, const QString &url);
    void store(const QString &url, const QImage &image);

    QNetworkAccessManager *_network;
    mutable QMutex _mutex; // guards the entries
    QCache<QString, Entry> _done;
    QHash<QString, Entry> _loading;
    QHash<QString, QNetworkReply *> _replies; // UI thread only
    // Children of the loader, so that a decoded picture reaches only a loader still there.
    QHash<QString, QFutureWatcher<QImage> *> _decoding; // UI thread only
};
