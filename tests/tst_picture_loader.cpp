/*
 * Runs the picture loader against a local HTTP service and follows each picture from download
 * through decoding to its final state. Asking for an entry starts the download, and asking again
 * reports how far it has come, so the tests poll the same call. To catch a picture between the two
 * stages, BusyWorkers fills the global thread pool, which holds the decode in the queue until it
 * is released. The service is shared by all the tests, and its request log is emptied after each
 * one.
 */
#include "platform/html/picture_loader.h"
#include "tests/support/fake_service.h"

#include <QBuffer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

// Encodes a plain picture in memory, so the service can answer with a real PNG and no file is
// needed.
QByteArray pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Keeps every worker thread busy, so that a picture handed to them waits to be decoded.
class BusyWorkers
{
public:
    // Starts one blocking task per pool thread and returns when all of them have reported in. From
    // then on any task given to the pool has to queue.
    BusyWorkers()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        _count = pool->maxThreadCount();
        for (int i = 0; i < _count; ++i)
            pool->start([this] {
                _started.release();
                _release.acquire();
            });
        _started.acquire(_count);
    }
    ~BusyWorkers() { release(); }
    void release()
    {
        // The exchange leaves zero behind, so a second call, such as the destructor's after an
        // explicit release, frees nothing more.
        _release.release(std::exchange(_count, 0));
        // Waits for the blockers, which use this object's semaphores, and for whatever queued
        // behind them, so a held decode has finished when this returns.
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    int _count = 0;
    QSemaphore _started;
    QSemaphore _release;
};

} // namespace

// Pictures downloaded and then decoded on worker threads: what arrives, and what must not
// arrive once the loader or its entries are gone.
class TestPictureLoader : public QObject
{
    Q_OBJECT

    FakeService *_service = nullptr;

    QString urlOf(const QString &path) const { return _service->baseUrl().toString() + path; }

private Q_SLOTS:
    void initTestCase()
    {
        _service = new FakeService(this);
        QVERIFY(_service->listen());
        _service->onPath(QStringLiteral("/pictures/blue.png"), [](const auto &, FakeService::Exchange &e) {
            e.reply(200, pngBytes(40, 30, Qt::blue), "image/png");
        });
        // A good status and type over a body that is no picture: this one fails in decoding, the
        // 404 below in the download.
        _service->onPath(QStringLiteral("/pictures/text.png"), [](const auto &, FakeService::Exchange &e) {
            e.reply(200, "not a picture", "image/png");
        });
        _service->onPath(QStringLiteral("/pictures/missing.png"),
                         [](const auto &, FakeService::Exchange &e) { e.reply(404, "gone", "text/plain"); });
    }

    void cleanup() { _service->clearRequests(); }

    void endsLoadedOrFailed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("a picture") << "/pictures/blue.png" << true;
        QTest::newRow("not a picture") << "/pictures/text.png" << false;
        QTest::newRow("not found") << "/pictures/missing.png" << false;
    }
    void endsLoadedOrFailed()
    {
        QFETCH(QString, path);
        QFETCH(bool, loaded);
        PictureLoader loader;
        QSignalSpy changed(&loader, &PictureLoader::changed);
        const QString url = urlOf(path);
        // The first ask starts the download and answers at once with Loading.
        QCOMPARE(loader.entry(url).state, PictureLoader::State::Loading);
        QTRY_VERIFY(loader.entry(url).state != PictureLoader::State::Loading);
        const PictureLoader::Entry entry = loader.entry(url);
        QCOMPARE(entry.state, loaded ? PictureLoader::State::Loaded : PictureLoader::State::Failed);
        QCOMPARE(entry.image.isNull(), !loaded);
        if (loaded) {
            QCOMPARE(entry.image.size(), QSize(40, 30));
            QCOMPARE(entry.image.pixelColor(5, 5), QColor(Qt::blue));
        }
        // Looks for the address among the signals without fixing how many were sent.
        QVERIFY(changed.contains(QVariantList{url}));
        QVERIFY(!loader.isDecoding(url));
    }

    // The picture is decoded away from this thread: while the workers are busy it waits, and
    // this thread goes on.
    void decodesOnAWorker()
    {
        PictureLoader loader;
        const QString url = urlOf(QStringLiteral("/pictures/blue.png"));
        // The pool must be full before the picture is asked for, or the decode could finish before
        // isDecoding is seen.
        BusyWorkers busy;
        loader.entry(url);
        QTRY_VERIFY(loader.isDecoding(url));
        QCOMPARE(loader.entry(url).state, PictureLoader::State::Loading);
        busy.release();
        QTRY_COMPARE(loader.entry(url).state, PictureLoader::State::Loaded);
        QCOMPARE(loader.entry(url).image.size(), QSize(40, 30));
    }

    // A loader deleted while its picture is being decoded is not reached by it.
    void deletedLoaderReceivesNothing()
    {
        auto *loader = new PictureLoader;
        const QString url = urlOf(QStringLiteral("/pictures/blue.png"));
        int changes = 0;
        connect(loader, &PictureLoader::changed, this, [&changes] { ++changes; });
        BusyWorkers busy;
        loader->entry(url);
        QTRY_VERIFY(loader->isDecoding(url));
        const int before = changes;
        // The decode is still queued here. Releasing the workers then runs it to its end, and the
        // two event calls deliver anything it posted.
        delete loader;
        busy.release();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(changes, before);
    }

    // Cleared while decoding: the old picture is dropped and the next ask downloads it again.
    void clearedWhileDecodingStartsOver()
    {
        PictureLoader loader;
        const QString url = urlOf(QStringLiteral("/pictures/blue.png"));
        {
            BusyWorkers busy;
            loader.entry(url);
            QTRY_VERIFY(loader.isDecoding(url));
            loader.clear();
            // Clearing forgets the decode at once, although its task is still waiting in the pool.
            QVERIFY(!loader.isDecoding(url));
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Leaving the block above finished the old decode, and its result has had its chance to
        // arrive. Loading here shows that it was dropped and not stored as the new entry.
        QCOMPARE(loader.entry(url).state, PictureLoader::State::Loading); // asked again
        QTRY_COMPARE(loader.entry(url).state, PictureLoader::State::Loaded);
        // One download before the clear and one after it.
        QCOMPARE(_service->requests().size(), 2);
    }
};

QTEST_MAIN(TestPictureLoader)
#include "tst_picture_loader.moc"
