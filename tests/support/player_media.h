#pragma once

// The generated sample videos, served over http by the fake service as the demo service
// serves them (ranged replies), for the player tests.

#include "tests/support/fake_service.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

#ifndef KALVO_MEDIA_DIR
#error "KALVO_MEDIA_DIR must name the folder of the sample videos"
#endif

class MediaServer
{
public:
    MediaServer()
    {
        _service.onPath(QStringLiteral("/media/"),
                        [this](const FakeService::Request &request, FakeService::Exchange &exchange) {
                            const QString name = request.path().mid(7);
                            const QByteArray data = file(name);
                            if (data.isEmpty() || name.contains(u'/')) {
                                exchange.reply(404, "not found\n", "text/plain");
                                return;
                            }
                            FakeService::Exchange::FileOptions options;
                            options.contentType = "video/mp4";
                            options.bytesPerSecond = bytesPerSecond;
                            options.gate = gate;
                            exchange.serveBytes(data, options);
                        });
        _service.listen();
    }

    static QString dir() { return QStringLiteral(KALVO_MEDIA_DIR); }
    // Empty when the sample videos have not been made; the message says how to make them.
    static QString missing()
    {
        for (const char *name :
             {"lesson1.mp4", "lesson2.mp4", "lesson3.mp4", "lesson1_hd.mp4", "bench_720p25.mp4"}) {
            if (!QFile::exists(dir() + u'/' + QLatin1String(name)))
                return QStringLiteral("the sample videos are missing from %1: run scripts/make-sample-media")
                    .arg(dir());
        }
        return {};
    }

    QString url(const QString &name) const
    {
        return _service.baseUrl().toString() + QStringLiteral("/media/") + name;
    }
    QByteArray file(const QString &name)
    {
        if (!_cache.contains(name)) {
            QFile f(dir() + u'/' + name);
            _cache.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        return _cache.value(name);
    }
    // The files asked for, in order (one per request; a ranged re-read counts again).
    QStringList requestedFiles() const
    {
        QStringList names;
        for (const auto &r : _service.requests())
            names.append(r.path().mid(7));
        return names;
    }
    FakeService &service() { return _service; }

    int bytesPerSecond = 0;  // throttles every reply when set
    QPointer<FileGate> gate; // holds every reply at its opening when set

private:
    FakeService _service;
    QHash<QString, QByteArray> _cache;
};

#define REQUIRE_SAMPLE_MEDIA()                                                                               \
    do {                                                                                                     \
        if (const QString why = MediaServer::missing(); !why.isEmpty())                                      \
            QSKIP(qPrintable(why));                                                                          \
    } while (false)
