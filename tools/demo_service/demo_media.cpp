#include "tools/demo_service/demo_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The generated sample videos (scripts/make-sample-media) at the repository root.
QString mediaDir()
{
    return QStringLiteral(KALVO_SOURCE_DIR "/media");
}

} // namespace

void DemoService::registerMedia()
{
    // GET /media/<name>.mp4: the sample videos, with ranged replies. Names are checked
    // against a plain pattern, so no request reaches outside the folder.
    _server.onPath(QStringLiteral("/media/"),
                   [](const FakeService::Request &request, FakeService::Exchange &exchange) {
                       static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+\\.mp4$"));
                       const QString name = request.path().mid(int(qstrlen("/media/")));
                       QFile file(mediaDir() + u'/' + name);
                       if (request.method != "GET" && request.method != "HEAD") {
                           exchange.reply(405, "method not allowed\n", "text/plain");
                           return;
                       }
                       if (!plainName.match(name).hasMatch() || !file.open(QIODevice::ReadOnly)) {
                           exchange.reply(404, "not found (run scripts/make-sample-media)\n", "text/plain");
                           return;
                       }
                       FakeService::Exchange::FileOptions options;
                       options.contentType = "video/mp4";
                       exchange.serveBytes(file.readAll(), options);
                   });
}
