// The print preview of a practice: a set of twelve pages, drawn as the demo service draws its
// sets (formulas as pictures), served on loopback. From the tap to the first page on screen,
// split into the download, the check and opening, and the page's rendering; then how long the
// UI thread is held up at most while the pages are turned one by one.
//
//   bench_pdf_preview [--rounds N]
#include "bench/support/quick_app.h"
#include "bench/support/quick_items.h"
#include "bench/support/route_host_view.h"
#include "bench/support/stall_meter.h"
#include "pages/BreakthroughPractice/breakthrough_practice_page_state.h"
#include "pages/BreakthroughPractice/pdf_preview.h"
#include "tests/support/fake_service.h"
#include "tools/demo_service/demo_content.h"
#include "utils/agent.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using bench::find;
using bench::waitFor;
using bench::waitMs;

namespace {

// Reads the PDF straight from memory. The buffer is declared before the document because the
// document reads from it, and locals are destroyed in reverse order, so the buffer outlives its
// reader.
int pageCount(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.pageCount();
}

// A set of questions from the banks that fills twelve pages.
QByteArray twelvePages()
{
    const QStringList subjects{QStringLiteral("数学"), QStringLiteral("物理"), QStringLiteral("化学")};
    // The page count is only known after drawing, so the set grows by 5 questions and is drawn
    // again until it reaches 12 pages. The growth ends at 405 questions, the first count above
    // 400, even if the pages are still fewer.
    for (int count = 30;; count += 5) {
        Json questions = Json::array();
        for (int i = 0; i < count; ++i) {
            const Json &bank = demo::questionBank(subjects[i % subjects.size()]);
            // Subjects take turns while the index into each bank moves on every third question: i
            // = 7 gives subject 1 and question 2. The modulo starts a bank over once it runs out,
            // so a bank must not be empty.
            const Json &q = bank[size_t(i / 3) % bank.size()];
            Json inner = Json::object();
            inner["caption"] = q.value("caption", Json());
            // Copied only when present, so that a question without options or children lacks the
            // key instead of carrying a null.
            if (q.contains("options"))
                inner["options"] = q["options"];
            if (q.contains("children"))
                inner["children"] = q["children"];
            questions.push_back(
                Json{{"content", Json{{"type", q.value("type", Json())}, {"content", inner}}}});
        }
        const QByteArray pdf = demo::practicePdf(QStringLiteral("强化练习"), questions);
        if (pageCount(pdf) >= 12 || count > 400)
            return pdf;
    }
}

} // namespace

// Returns 1 only when the host view or a preview does not open; the targets are printed beside the
// figures and a missed one does not change the exit code.
int main(int argc, char *argv[])
{
    bench::QuickApp quick(argc, argv);
    QGuiApplication &app = quick.app();
    int rounds = 3;
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0, which is raised to one round.
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size())
        rounds = qMax(1, args.at(at + 1).toInt());

    QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QByteArray pdf = twelvePages();
    std::printf("the set: %d pages, %.0f KiB\n", pageCount(pdf), pdf.size() / 1024.0);

    FakeService service;
    service.listen();
    Agent::instance().setBase(service.baseUrl());
    service.onPath(QStringLiteral("/set.pdf"), [pdf](const FakeService::Request &, FakeService::Exchange &x) {
        x.reply(200, pdf, "application/pdf");
    });
    const QString url = service.baseUrl().toString() + QStringLiteral("/set.pdf");

    QQuickView view;
    if (!bench::addRouteHost(view, QSize(1920, 1080), QColor(0x10, 0x16, 0x3A)))
        return 1;
    view.show();
    waitMs(500);

    QElapsedTimer clock;
    qint64 lastByte = -1;
    QObject::connect(Agent::instance().network(), &QNetworkAccessManager::finished, &app,
                     [&](QNetworkReply *reply) {
                         if (reply->url().path() == QLatin1String("/set.pdf"))
                             lastByte = clock.nsecsElapsed();
                     });
    qint64 swapped = -1;
    // With app as the context the handler runs on the UI thread, even when a render thread emits
    // the signal, so swapped needs no lock.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] { swapped = clock.nsecsElapsed(); });

    BreakthroughPracticePageState page;
    for (int round = 0; round < rounds; ++round) {
        lastByte = -1;
        // Restarting the clock makes every time in this round count from the tap.
        clock.start();
        QPointer<PdfPreview> preview = page.showPrintPreviewDialog(url, 11, 1);
        if (!preview || !waitFor([&] { return preview->state() != PdfPreview::Fetching; })) {
            std::printf("the preview did not open\n");
            return 1;
        }
        const qint64 ready = clock.nsecsElapsed();
        QQuickItem *first = nullptr;
        // The page item may not exist yet, so it is looked up again on each check.
        waitFor([&] {
            first = find(view.contentItem(), QStringLiteral("page_0"));
            return first && first->property("rendered").toBool();
        });
        const qint64 rendered = clock.nsecsElapsed();
        // Forgets the frames swapped before the page was rendered, so that the wait ends on a
        // later one.
        swapped = -1;
        waitFor([&] { return swapped >= 0; });
        const qint64 shown = swapped;
        auto ms = [](qint64 ns) { return ns / 1e6; };
        // With lastByte at 40 ms, ready at 70, rendered at 150 and shown at 166, this prints 40,
        // 30, 80 and 16, then 126 after the last byte and 166 after the tap.
        std::printf("round %d: download %.1f ms, check and open %.1f ms, first page rendered %.1f ms later, "
                    "on screen "
                    "%.1f ms later; first page %.1f ms after the last byte [target <= 300 ms], %.1f ms after "
                    "the tap\n",
                    round + 1, ms(lastByte), ms(ready - lastByte), ms(rendered - ready), ms(shown - rendered),
                    ms(shown - lastByte), ms(shown));

        QQuickItem *pages = find(view.contentItem(), QStringLiteral("pages"));
        StallMeter meter;
        meter.start();
        // Starts at 1 because the first page is already on screen: 12 pages take 11 turns.
        for (int i = 1; i < pages->property("count").toInt(); ++i) {
            QMetaObject::invokeMethod(pages, "incrementCurrentIndex");
            waitMs(400);
        }
        int over16 = 0;
        const double stall = meter.stop(&over16);
        std::printf("round %d: turning %d pages, longest UI-thread stall %.1f ms (its own work %.1f ms), %d "
                    "over 16 ms "
                    "[target: none over 16 ms]\n",
                    round + 1, pages->property("count").toInt() - 1, stall, meter.busiest(), over16);
        preview->close();
        waitMs(200);
        // No app.exec() runs here, so deferred deletions are carried out by hand, before the next
        // round searches the same view for page_0.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the dialog's view
    }
    return 0;
}
