// The lesson holder's costs, each against its yardstick:
//  - a lesson of 400 items read into the holder (its lists, flags and catalogue rows), side by
//    side with parsing the reply's bytes into JSON: within 3 x;
//  - a position update (what the page sends ten times a second while a video plays) with the
//    catalogue of that lesson shown, side by side with a lesson of 10 catalogue rows: within
//    1.2 x, since no row is touched.
// Exits with 1 when a ratio is over its limit.
//
//   QT_QPA_PLATFORM=offscreen build/bench/lesson_state/bench_lesson_state
#include "base/provider_create.h"
#include "providers/lesson_catalog_model.h"
#include "providers/lesson_new_provider.h"
#include "tools/demo_service/demo_service.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int rounds = 9;
constexpr int updates = 2000;
constexpr double readLimit = 3.0;
constexpr double updateLimit = 1.2;

// A demo lesson whose chapters are repeated until it holds `items` items.
Json lessonOf(int items)
{
    const Json demo = DemoService::lesson(501, QStringLiteral("http://127.0.0.1:17811/media"));
    Json lesson = demo;
    lesson["list"] = Json::array();
    int count = 0;
    for (int round = 0; count < items; ++round) {
        for (const Json &chapter : demo["list"]) {
            Json copy = chapter;
            copy["id"] = int(lesson["list"].size()) + 1;
            copy["name"] = chapter["name"].get<std::string>() + " " + std::to_string(round + 1);
            Json kept = Json::array();
            for (const Json &item : chapter["knowledges"]) {
                if (count == items)
                    break;
                kept.push_back(item);
                ++count;
            }
            copy["knowledges"] = std::move(kept);
            lesson["list"].push_back(std::move(copy));
            if (count == items)
                break;
        }
    }
    return lesson;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

LessonNewProvider &holder()
{
    return *ProviderCreate::get<LessonNewProvider>();
}

struct ReadTimes
{
    double parse = 1e9;
    double read = 1e9;
};

// Parsing the bytes, and reading the parsed reply into the holder until its catalogue rows are in
// line; the best of several rounds of each, taking turns.
ReadTimes readLesson(const QByteArray &bytes)
{
    ReadTimes best;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        Json parsed;
        json::parse(bytes, parsed);
        best.parse = std::min(best.parse, seconds(timer));

        timer.restart();
        holder().storeLesson(parsed);
        QCoreApplication::processEvents();
        best.read = std::min(best.read, seconds(timer));
    }
    return best;
}

// The window of the side panel: the catalogue, as the lesson page shows it.
std::unique_ptr<QObject> showCatalogue(QQmlEngine &engine)
{
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Kalvo
Window {
    width: 348; height: 900; visible: true
    VideoCatalogNewWidget { anchors.fill: parent }
}
)",
                      QUrl(QStringLiteral("qrc:/bench/Catalogue.qml")));
    std::unique_ptr<QObject> window(component.create());
    if (!window)
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return window;
}

struct UpdateTimes
{
    double perUpdate = 1e9;
    qsizetype rowsChanged = 0;
};

// Position updates of a playing video, each delivered to the views as the event loop does.
UpdateTimes updatePositions(const Json &lesson, QQmlEngine &engine)
{
    holder().storeLesson(lesson);
    holder().changePage(0);
    const auto window = showCatalogue(engine);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QSignalSpy rows(holder().catalog(), &QAbstractItemModel::dataChanged);
    UpdateTimes best;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < updates; ++i) {
            holder().updatePosition(qint64(i) * 100);
            QCoreApplication::processEvents();
        }
        best.perUpdate = std::min(best.perUpdate, seconds(timer) / updates);
    }
    best.rowsChanged = rows.count();
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    const Json large = lessonOf(400);
    const QByteArray bytes = QByteArray::fromStdString(json::dump(large));
    const ReadTimes read = readLesson(bytes);
    const double readRatio = read.read / read.parse;
    std::printf("lesson of 400 items (%lld KiB):\n", static_cast<long long>(bytes.size() / 1024));
    std::printf("  parse the reply's bytes   %8.2f ms\n", read.parse * 1e3);
    std::printf("  read it into the holder   %8.2f ms   (%.2f x the parse; limit %.1f x)\n", read.read * 1e3,
                readRatio, readLimit);

    const Json small = lessonOf(8);
    holder().storeLesson(small);
    QCoreApplication::processEvents();
    const int smallRows = holder().catalog()->rowCount();
    const UpdateTimes few = updatePositions(small, engine);
    holder().storeLesson(large);
    QCoreApplication::processEvents();
    const int largeRows = holder().catalog()->rowCount();
    const UpdateTimes many = updatePositions(large, engine);
    const double updateRatio = many.perUpdate / few.perUpdate;
    std::printf("position update, catalogue shown (%d updates, best of %d):\n", updates, rounds);
    std::printf("  %4d catalogue rows        %8.2f us   (%lld rows changed)\n", smallRows,
                few.perUpdate * 1e6, static_cast<long long>(few.rowsChanged));
    std::printf("  %4d catalogue rows        %8.2f us   (%lld rows changed; %.2f x; limit %.1f x)\n",
                largeRows, many.perUpdate * 1e6, static_cast<long long>(many.rowsChanged), updateRatio,
                updateLimit);

    const bool ok = readRatio <= readLimit && updateRatio <= updateLimit && many.rowsChanged == 0;
    std::printf("%s\n", ok ? "ok" : "OVER THE LIMIT");
    return ok ? 0 : 1;
}
