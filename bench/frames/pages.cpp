// What the pages cost while they wait: each page that shows the wait indicator, pushed on a
// service that never answers (the home page, the course list, the practice page, the practice
// answer page, the review book) and the practice's print preview while its PDF is fetched and
// once it is refused, each for a few seconds of real time in one 1920 x 1080 window. Prints
// the process's CPU time as a share of one core and the frames the window drew per second,
// beside three floors in the same window: the indicator alone on an empty page, the indicator
// over a full-window picture (what a page's redraw costs in software, every frame being the
// whole window), and the empty page at rest.
//
//   bench_frames_pages [--seconds N] [--size W H] [--resize W H] [--frames DIR]
//
// With --frames it also collects every distinct picture of the window over one cycle of the
// indicator twice (4.2 s) per case and writes their MD5 sums to DIR/<case>.md5 and the first one
// to DIR/<case>.png: two builds show the same pictures when their sums are the same sets.
#include "bench/support/cpu_clock.h"
#include "bench/support/quick_app.h"
#include "bench/support/quick_items.h"
#include "bench/support/route_host_view.h"
#include "pages/BreakthroughPractice/breakthrough_practice_page_state.h"
#include "pages/BreakthroughPractice/pdf_preview.h"
#include "routes/navigator.h"
#include "tests/support/fake_service.h"
#include "utils/agent.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

using bench::cpuSeconds;

// Sleeps in the event loop (the helpers in quick_items.h spin, which would count as CPU).
using bench::wait;

int argInt(const QStringList &args, const QString &name, int offset, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + offset < args.size() ? args.at(at + offset).toInt() : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::QuickApp quick(argc, argv);
    QGuiApplication &app = quick.app();
    const QStringList args = app.arguments();
    const int seconds = argInt(args, QStringLiteral("--seconds"), 1, 4);
    const int width = argInt(args, QStringLiteral("--size"), 1, 1920);
    const int height = argInt(args, QStringLiteral("--size"), 2, 1080);
    const int resizeW = argInt(args, QStringLiteral("--resize"), 1, 0);
    const int resizeH = argInt(args, QStringLiteral("--resize"), 2, 0);
    const qsizetype framesAt = args.indexOf(QStringLiteral("--frames"));
    const QString framesDir = framesAt >= 0 && framesAt + 1 < args.size() ? args.at(framesAt + 1) : QString();
    if (!framesDir.isEmpty())
        QDir().mkpath(framesDir);

    QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    FakeService service; // answers nothing: every page keeps waiting
    service.listen();
    // The PDFs come from a server of their own: the pages' held calls take the connections
    // the network layer opens to one host.
    FakeService files;
    files.listen();
    files.onPath(QStringLiteral("/refused.pdf"), [](const FakeService::Request &, FakeService::Exchange &x) {
        x.reply(200, QByteArray("not a pdf"), "application/pdf");
    });
    Agent::instance().setBase(service.baseUrl());

    QQuickView view;
    QQuickItem *root = bench::addRouteHost(view, QSize(width, height), QColor(0x10, 0x16, 0x3A));
    if (!root)
        return 1;
    view.show();
    wait(500);
    if (resizeW > 0 && resizeH > 0) {
        view.resize(resizeW, resizeH);
        root->setSize(QSizeF(resizeW, resizeH));
        wait(300);
    }

    QQmlComponent alone(view.engine());
    alone.setData(
        "import QtQuick\nimport Kalvo\n"
        "Item { anchors.fill: parent; property bool picture: false\n"
        "  Image { anchors.fill: parent; visible: parent.picture; fillMode: Image.PreserveAspectCrop\n"
        "    source: \"qrc:/assets/images/lesson/breakthrough_practice_bg.png\" }\n"
        "  StepSpinner { anchors.centerIn: parent; width: ScreenUtil.w(96); height: width;"
        " color: \"#1EF9FF\" } }",
        QUrl());

    int frames = 0;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &app, [&frames] { ++frames; }, Qt::DirectConnection);

    std::printf("%-36s %10s %12s %10s\n", "case", "cpu %", "frames/s", "pictures");
    auto measure = [&](const char *name, const char *label) {
        wait(1500); // settled: built, first frames drawn, any fade over
        frames = 0;
        const double cpu = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        wait(seconds * 1000);
        const double elapsed = wall.nsecsElapsed() / 1e9;
        const double share = 100 * (cpuSeconds() - cpu) / elapsed;
        const double rate = frames / elapsed;
        int pictures = 0;
        if (!framesDir.isEmpty()) {
            QSet<QByteArray> sums;
            QFile list(framesDir + QStringLiteral("/%1.md5").arg(QLatin1String(name)));
            list.open(QIODevice::WriteOnly);
            QElapsedTimer cycle;
            cycle.start();
            while (cycle.elapsed() < 4200) {
                const QImage image = view.grabWindow();
                const QByteArray sum =
                    QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(image.constBits()),
                                                            image.sizeInBytes()),
                                             QCryptographicHash::Md5)
                        .toHex();
                if (!sums.contains(sum)) {
                    if (sums.isEmpty())
                        image.save(framesDir + QStringLiteral("/%1.png").arg(QLatin1String(name)));
                    sums.insert(sum);
                }
                wait(20);
            }
            QList<QByteArray> sorted(sums.cbegin(), sums.cend());
            std::sort(sorted.begin(), sorted.end());
            for (const QByteArray &sum : sorted)
                list.write(sum + '\n');
            pictures = int(sums.size());
        }
        std::printf("%-36s %10.1f %12.1f %10d\n", label, share, rate, pictures);
    };

    // A case closed must leave nothing moving behind.
    auto leftBehind = [&](const char *name) {
        wait(500);
        frames = 0;
        wait(1000);
        if (frames > 1)
            std::printf("  after %s: still %d frames a second\n", name, frames);
    };

    Navigator &nav = Navigator::instance();
    auto page = [&](const char *name, const char *label, const QString &route, const char *arguments) {
        if (!nav.pushNamed(route, Json::parse(arguments))) {
            std::printf("%s: not pushed\n", name);
            return;
        }
        measure(name, label);
        nav.pop();
        wait(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the page's view
        leftBehind(name);
    };

    {
        std::unique_ptr<QObject> floor(alone.create());
        auto *item = qobject_cast<QQuickItem *>(floor.get());
        if (!item) {
            std::printf("%s\n", qPrintable(alone.errorString()));
            return 1;
        }
        item->setParentItem(root);
        measure("floor_spinner", "floor: the indicator alone");
        item->setProperty("picture", true);
        measure("floor_picture", "floor: the indicator over a picture");
    }
    measure("floor_rest", "floor: the empty page at rest");

    page("index", "home page loading", QStringLiteral("index"), "{}");
    page("list", "course list loading", QStringLiteral("list"),
         R"({"sectionId":1,"subjectId":2,"isShowInfo":true,"subject":"数学"})");
    page("practice", "practice page loading", QStringLiteral("breakthrough"),
         R"({"textbookId":100000,"subject":"数学","lessonsStatus":[]})");
    page("answer", "practice answer page loading", QStringLiteral("breakthroughAnswer"),
         R"({"id":4294967297,"type":1,"name":"第1讲"})");
    page("review", "review book loading", QStringLiteral("review"),
         R"({"textbookId":100000,"subject":"数学","lessonId":null})");

    {
        BreakthroughPracticePageState practice;
        QPointer<PdfPreview> preview =
            practice.showPrintPreviewDialog(files.baseUrl().toString() + QStringLiteral("/held.pdf"), 11, 1);
        if (preview) {
            measure("pdf_fetching", "print preview fetching");
            preview->close();
            wait(300);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the dialog's view
            leftBehind("pdf_fetching");
        }
        preview = practice.showPrintPreviewDialog(files.baseUrl().toString() + QStringLiteral("/refused.pdf"),
                                                  11, 2);
        const bool failed =
            bench::waitFor([&] { return !preview || preview->state() == PdfPreview::Failed; }, 10000);
        if (!preview || !failed)
            std::printf("the refused preview: %s\n",
                        !preview ? "gone" : qPrintable(QString::number(preview->state())));
        if (preview && failed) {
            measure("pdf_failed", "print preview refused (preparing)");
            preview->close();
            wait(300);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the dialog's view
            leftBehind("pdf_failed");
        }
    }
    if (nav.depth() > 1)
        std::printf("still open: %d entries, the top one %s\n", nav.depth(), qPrintable(nav.top()->viewType));
    measure("rest", "all closed");
    delete root;
    return 0;
}
