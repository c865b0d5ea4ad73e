/*
 * Offers a newer version and serves its installer from memory. The version check compares the
 * caller's version with the offered one and, when an update is due, replies with a link to the
 * download handler registered beside it, which the client then fetches. The size, the hash and the
 * download all come from the same generated bytes, so they agree.
 */
#include "tools/demo_service/demo_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QVersionNumber>

namespace {

// Used both for the link in the offer and for the download handler, so the two stay the same path.
constexpr const char *installerPath = "/files/update.exe";
const QString offeredVersion = QStringLiteral("1.1.0");
// Slow enough to watch the strip's progress (about 12 seconds).
constexpr int defaultBytesPerSecond = 512 * 1024;
bool updateOffered = true;

// The demo installer: the same few megabytes of pseudo-random bytes on every run.
const QByteArray &installerBytes()
{
    // Filled on the first call and kept for the run; later calls return the same array.
    static const QByteArray bytes = [] {
        // 6 * 1048576 + 12345 = 6303801 bytes. They can start uninitialized because the loop
        // writes each one.
        QByteArray data(6 * 1024 * 1024 + 12345, Qt::Uninitialized);
        // The start state must not be 0, or the shifts and xors would give nothing but zeros. As
        // it is fixed, the bytes and their MD5 repeat on every run.
        quint64 state = 0x9E3779B97F4A7C15ull;
        for (qsizetype i = 0; i < data.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            data[i] = char(state >> 24);
        }
        return data;
    }();
    return bytes;
}

// "--name value" from the demo's command line.
QString argument(const char *name)
{
    // Needs the application object: without one arguments() is empty and no switch is found.
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QLatin1String(name));
    // A switch in last place has no value and gives an empty string, the same as an absent one.
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

} // namespace

QByteArray DemoService::installerMd5()
{
    return QCryptographicHash::hash(installerBytes(), QCryptographicHash::Md5).toHex();
}

qint64 DemoService::installerSize()
{
    return installerBytes().size();
}

void DemoService::setUpdateOffered(bool offered)
{
    updateOffered = offered;
}

void DemoService::registerUpdater()
{
    // Both switches are read once, here, and copied into the handler, so they hold for the life of
    // the service.
    const QString cut = argument("--cut-installer");
    const bool forced = QCoreApplication::arguments().contains(QStringLiteral("--force-update"));

    // A newer version while the application is older than it, with an installer served here.
    _server.onFunc(QStringLiteral("checkNewVersion"), [this, cut, forced](const Json &param,
                                                                          FakeService::Exchange &exchange) {
        // A param that is not an object gives an empty version, which compares as older than the
        // offered one, so the update is offered.
        const QString running =
            param.is_object() ? json::text(param.value("app_version", Json())) : QString();
        const QString func = QStringLiteral("checkNewVersion");
        // Compared number by number: 1.0.10 is older than 1.1.0 because 0 < 1 in the second place,
        // and 1.10.0 is newer because 10 > 1. An equal version counts as up to date.
        if (!updateOffered ||
            QVersionNumber::fromString(running) >= QVersionNumber::fromString(offeredVersion)) {
            exchange.replyJson(
                FakeService::functionReply(func, Json{{"update", false}, {"info", nullptr}}, token()));
            return;
        }
        // The address is asked for at each call, since registration runs before the server
        // listens.
        QString url = _server.baseUrl().toString() + QLatin1String(installerPath);
        // "--cut-installer 1000000" makes the link end in "?cut=1000000", which the download
        // handler reads back.
        if (!cut.isEmpty())
            url += QStringLiteral("?cut=") + cut;
        Json info = Json::object();
        info["remind_title"] = "发现新版本";
        info["version"] = json::str(offeredVersion);
        info["force_update"] = forced;
        info["no_remind"] = false;
        info["filesize"] = installerSize();
        info["md5"] = installerMd5().toStdString();
        info["download_url"] = "";
        info["download_filename"] = "update.exe";
        info["remind_word"] =
            "1. 课程列表打开更快，筛选更顺手\n2. AI 老师的回答更流畅\n3. 修复了若干已知问题";
        info["download_url_win"] = json::str(url);
        exchange.replyJson(FakeService::functionReply(func, Json{{"update", true}, {"info", info}}, token()));
    });

    // The installer, with Range. "?cut=N" breaks off every transfer that starts at byte 0
    // after N bytes, so the next attempt has to resume; "?rate=B" sets the bytes per second
    // (0: as fast as possible).
    _server.onPath(QLatin1String(installerPath),
                   [](const FakeService::Request &request, FakeService::Exchange &exchange) {
                       // Only a GET of exactly this path gets the bytes; a longer path or another
                       // method, HEAD included, ends in the 404.
                       if (request.path() != QLatin1String(installerPath) || request.method != "GET") {
                           exchange.reply(404, "not found\n", "text/plain");
                           return;
                       }
                       const QUrlQuery query = request.query();
                       FakeService::Exchange::FileOptions options;
                       options.contentType = "application/vnd.microsoft.portable-executable";
                       // toInt() gives 0 for text that is no number, so "?rate=abc" acts like
                       // "?rate=0".
                       options.bytesPerSecond = query.hasQueryItem(QStringLiteral("rate"))
                                                    ? query.queryItemValue(QStringLiteral("rate")).toInt()
                                                    : defaultBytesPerSecond;
                       // With "?cut=1000000" a first request stops there; the resuming
                       // "bytes=1000000-" passes neither test, so it is not cut and can finish.
                       // "bytes=0-" counts as a start too, or a client that sends Range every time
                       // would never be cut.
                       const bool fromStart = !request.header("Range").startsWith("bytes=") ||
                                              request.header("Range").startsWith("bytes=0-");
                       if (fromStart && query.hasQueryItem(QStringLiteral("cut")))
                           options.cutAfter = query.queryItemValue(QStringLiteral("cut")).toLongLong();
                       exchange.serveBytes(installerBytes(), options);
                   });
}
