#pragma once

// What the benchmarks of the video pages share: the application started as for the views (with
// C numbers, which libmpv needs), the demo service serving the sample videos from a process of
// its own with the agent pointed at it and settings of their own, a 1920 x 1080 window to show
// pieces of QML in, and a bare video view to measure a page against.

#include "base/storage_service.h"
#include "bench/playback/media_bench.h"
#include "bench/support/quick_app.h"
#include "bench/support/quick_items.h"
#include "platform/media/media_player.h"
#include "platform/screen_util.h"
#include "utils/agent.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace bench {

// User and system CPU of this process so far, in seconds.
inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A bare video view playing `url`, its player as the root's property "player".
inline QByteArray bareVideoQml(const QString &url)
{
    return QByteArrayLiteral("import QtQuick\nimport Kalvo\nimport Kalvo.Core\nItem {\n"
                             "  property MediaPlayer player: MediaPlayer {}\n"
                             "  VideoView { anchors.fill: parent; player: parent.player }\n"
                             "  Component.onCompleted: player.open(\"") +
           url.toUtf8() + QByteArrayLiteral("\")\n}\n");
}

// The players below `root` not released.
inline int livePlayers(QObject *root)
{
    int live = 0;
    for (MediaPlayer *player : root->findChildren<MediaPlayer *>())
        live += player->isReleased() ? 0 : 1;
    return live;
}

class VideoPageBench
{
public:
    // Call media_bench::needDisplay first: the window needs a display.
    VideoPageBench(int &argc, char **argv) : _quick(argc, argv) { std::setlocale(LC_NUMERIC, "C"); }
    ~VideoPageBench()
    {
        if (_service.state() != QProcess::NotRunning) {
            _service.kill();
            _service.waitForFinished(2000);
        }
    }

    QGuiApplication &app() { return _quick.app(); }

    // Starts the demo service, points the agent at it and opens fresh settings; the address of
    // the sample video `name`, or empty (the reason printed).
    QString serve(const char *name, int basePort)
    {
        const QString sample = media_bench::serveSample(_service, name, basePort);
        if (sample.isEmpty())
            return {};
        _base = sample.left(sample.indexOf(QStringLiteral("/media/")));
        Agent::instance().setBase(QUrl(_base));
        StorageService::init(nullptr, _settings.filePath(QStringLiteral("settings.ini")));
        return sample;
    }
    // The service's address, once served.
    QString base() const { return _base; }

    // The black 1920 x 1080 window, shown and given a moment to settle.
    void openWindow()
    {
        _engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        _window.setColor(Qt::black);
        _window.resize(1920, 1080);
        ScreenUtil::instance().setScreenSize(1920, 1080);
        _window.show();
        waitMs(300);
    }

    QQmlEngine &engine() { return _engine; }
    QQuickWindow &window() { return _window; }

    // What `qml` makes, filling the window; null (the errors printed) when it makes no item.
    std::unique_ptr<QObject> show(const QByteArray &qml)
    {
        QQmlComponent component(&_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/View.qml")));
        std::unique_ptr<QObject> made(component.create());
        auto *item = qobject_cast<QQuickItem *>(made.get());
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return {};
        }
        item->setParentItem(_window.contentItem());
        item->setSize(_window.size());
        return made;
    }

private:
    QuickApp _quick;
    QProcess _service;
    QTemporaryDir _settings;
    QString _base;
    QQmlEngine _engine;
    QQuickWindow _window;
};

} // namespace bench
