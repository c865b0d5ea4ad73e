// The question view's costs: a question card (a stem with five formulas, four options, a
// worked answer) laid out and painted with MathJax cold, with a warm engine, and from the
// cache; MathJax's time per formula, and for the first formula of a kind with and without
// the warm-up; and how long the UI thread is held up at most while a list of twenty such
// cards appears and is scrolled through, as the practice and review pages show them.
//
//   bench_html [engine] [card] [list] [--rounds N]     (all parts when none is named)
//              [--case 0..3] (one list case only) [--shot list.png] [--size WxH] (the list's window)
//              [--where] (when the longest and the busiest gap of a list's appearing fell, on the
//              monotonic clock, as `perf record -k mono` stamps its samples)
#include "bench/support/stall_meter.h"
#include "main/view_warm_up.h"
#include "platform/html/html_layout.h"
#include "platform/html/tex_engine.h"
#include "platform/html/tex_renderer.h"
#include "platform/screen_util.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// One card's fragments; `n` changes the numbers so that every card has formulas of its own.
struct CardText
{
    QString stem;
    QStringList options;
    QString answer;
};

CardText card(int n)
{
    const QString a = QString::number(n + 2), b = QString::number(n + 3);
    CardText c;
    c.stem =
        QStringLiteral("已知函数 <tex>f(x)=\\frac{%1x+1}{x-%2}</tex>，<tex>g(x)=\\sqrt{x^2+%1}</tex>，在 "
                       "<tex>\\triangle ABC</tex> 中 "
                       "<tex>\\angle A=%1^\\circ</tex>，且 <tex>\\vec{a}\\cdot\\vec{b}=%2</tex>，求 "
                       "<tex>f(%1)</tex> 的值。")
            .arg(a, b);
    c.options = {QStringLiteral("<tex>\\frac{%1}{%2}</tex>").arg(a, b),
                 QStringLiteral("<tex>%1\\sqrt{%2}</tex>").arg(a, b),
                 QStringLiteral("<tex>-\\frac{%2}{%1}</tex>").arg(a, b),
                 QStringLiteral("<tex>%1^{%2}</tex>").arg(a, b)};
    c.answer =
        QStringLiteral(
            "解：由题意 <tex>f(%1)=\\frac{%1\\cdot%1+1}{%1-%2}</tex>，化简得 "
            "<tex>\\begin{cases}x+y=%1\\\\x-y=%2\\end{cases}</tex>，所以答案为 <tex>\\frac{%1}{%2}</tex>。")
            .arg(a, b);
    return c;
}

QStringList fragments(const CardText &c)
{
    QStringList out{c.stem};
    for (qsizetype i = 0; i < c.options.size(); ++i)
        out << QString(QChar(char16_t(u'A' + i))) + QStringLiteral(". ") + c.options[i];
    out << c.answer;
    return out;
}

QStringList formulasOf(const CardText &c)
{
    QStringList out;
    const QStringList parts = fragments(c).join(QString()).split(QStringLiteral("<tex>"));
    for (qsizetype i = 1; i < parts.size(); ++i)
        out << parts[i].section(QStringLiteral("</tex>"), 0, 0);
    return out;
}

struct Stats
{
    QList<double> values;
    void add(double v) { values << v; }
    double median() const
    {
        QList<double> s = values;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s[s.size() / 2];
    }
    double max() const { return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend()); }
    double min() const { return values.isEmpty() ? 0 : *std::min_element(values.cbegin(), values.cend()); }
    double mean() const
    {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.isEmpty() ? 0 : sum / values.size();
    }
};

void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// MathJax alone: loading it, a warm engine's time per formula, and the first conversion of
// each formula of a card right after loading, without and with the renderer's warm-up.
void engineFigures()
{
    const QStringList sample = formulasOf(card(100));
    for (bool warm : {false, true}) {
        QElapsedTimer t;
        t.start();
        TexEngine engine;
        QString error;
        if (!engine.load(&error)) {
            std::printf("MathJax did not load: %s\n", qPrintable(error));
            return;
        }
        const double loadMs = t.nsecsElapsed() / 1e6;
        double warmMs = 0;
        if (warm) {
            t.restart();
            for (const QString &tex : TexRenderer::warmUpFormulas())
                engine.convert(tex);
            warmMs = t.nsecsElapsed() / 1e6;
        }
        Stats first, later;
        for (int round = 0; round < 3; ++round) {
            for (const QString &formula : sample) {
                const QString tex = formula + QString(round, u' ');
                QElapsedTimer one;
                one.start();
                const TexSvg svg = engine.convert(tex);
                (round == 0 ? first : later).add(one.nsecsElapsed() / 1e6);
                if (!svg.ok())
                    std::printf("  formula failed: %s\n", qPrintable(svg.error));
            }
        }
        if (!warm) {
            std::printf("MathJax engine load (bundle evaluated in a new QJSEngine): %.1f ms\n", loadMs);
            std::printf("MathJax per formula, warm engine (%lld conversions after the first of each): mean "
                        "%.1f ms, median %.1f ms, max %.1f ms  [target < 40 ms]\n",
                        qlonglong(later.values.size()), later.mean(), later.median(), later.max());
            std::printf("MathJax first conversion of each of the card's %lld formulas, engine just loaded: "
                        "mean %.1f ms, max %.1f ms (the card's first formula %.1f ms)\n",
                        qlonglong(first.values.size()), first.mean(), first.max(), first.values.value(0));
        } else {
            std::printf(
                "MathJax first conversion of each, after the warm-up (%lld formulas, %.1f ms on the formula "
                "thread): mean %.1f ms, max %.1f ms (the card's first formula %.1f ms)  [target < 40 ms]\n",
                qlonglong(TexRenderer::warmUpFormulas().size()), warmMs, first.mean(), first.max(),
                first.values.value(0));
        }
    }
}

struct Card
{
    std::vector<std::unique_ptr<HtmlLayout>> parts;
};

std::unique_ptr<Card> makeCard(int n)
{
    auto c = std::make_unique<Card>();
    for (const QString &html : fragments(card(n))) {
        auto l = std::make_unique<HtmlLayout>();
        l->setColor(Qt::white);
        l->setFontFamily(QStringLiteral("Italic"));
        l->setAvailableWidth(1500);
        l->setHtml(html);
        c->parts.push_back(std::move(l));
    }
    return c;
}

// Lays a card out and paints it on this thread, waiting for its formulas; milliseconds.
double layOutAndPaint(int n)
{
    QElapsedTimer t;
    t.start();
    auto c = makeCard(n);
    for (;;) {
        bool all = true;
        for (auto &l : c->parts)
            all = l->ready() && all; // lays out here whatever is not laid out yet
        if (all)
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return t.nsecsElapsed() / 1e6;
}

// The same card laid out and painted by the layout threads: until every part shows its
// result; milliseconds.
double throughLayoutThreads(int n)
{
    QElapsedTimer t;
    t.start();
    auto c = makeCard(n);
    for (;;) {
        bool all = true;
        for (auto &l : c->parts)
            all = l->settled() && all;
        if (all)
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    return t.nsecsElapsed() / 1e6;
}

void cardFigures(int rounds)
{
    TexRenderer::instance().restartEngine();
    HtmlLayout::clearCache();
    std::printf("card, MathJax cold (engine started by the card): %.1f ms\n", layOutAndPaint(0));
    TexRenderer::instance().clearCache(true);
    HtmlLayout::clearCache();
    const double warm = layOutAndPaint(1);
    std::printf(
        "card, warm engine, nothing cached: %.1f ms (%.1f ms per formula)  [target < 40 ms per formula]\n",
        warm, warm / 12);

    // As at the start of a run: the engine loaded and warmed up, then the first card.
    TexRenderer::instance().restartEngine();
    HtmlLayout::clearCache();
    TexRenderer::instance().warmUp();
    const int warmUpCount = int(TexRenderer::warmUpFormulas().size());
    QElapsedTimer w;
    w.start();
    while (TexRenderer::instance().warmedUp() < warmUpCount && w.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double first = layOutAndPaint(2);
    std::printf("card, first one after the warm-up at start-up: %.1f ms (%.1f ms per formula)  [target < 40 "
                "ms per formula]\n",
                first, first / 12);

    layOutAndPaint(1); // its formulas again, for the cache
    Stats cached, shared, threads;
    for (int i = 0; i < rounds; ++i) {
        HtmlLayout::clearCache();
        cached.add(layOutAndPaint(1));
        shared.add(layOutAndPaint(1));
        HtmlLayout::clearCache();
        threads.add(throughLayoutThreads(1));
    }
    std::printf(
        "card from the formula cache, laid out and painted: median %.2f ms, max %.2f ms  [target < 5 ms]\n",
        cached.median(), cached.max());
    std::printf(
        "card from the formula cache, by the layout threads until shown: median %.2f ms, max %.2f ms\n",
        threads.median(), threads.max());
    std::printf("card made again (results of the same card reused): median %.2f ms, max %.2f ms\n",
                shared.median(), shared.max());
}

// The list as the practice answer page and the review book show it: a lazily built list
// of cards, each with its number, the stem, the options and the worked answer.
const char *listQml = R"(
import QtQuick
import Kalvo
ListView {
    id: list
    width: 1920; height: 1080
    delegate: Item {
        id: card
        required property var modelData
        required property int index
        width: ListView.view.width
        height: box.height + 20
        Rectangle {
            id: box
            x: 30; y: 20
            width: parent.width - 60
            height: body.y + body.height + 25
            radius: 15
            color: "#26FFFFFF"
            border.color: "#33FFFFFF"
            border.width: 1
            Text {
                y: 25; width: 80
                horizontalAlignment: Text.AlignHCenter
                text: "练" + (card.index + 1)
                color: "white"
                font.pixelSize: 22
                font.family: "HarmonyOS Sans"
            }
            Column {
                id: body
                x: 80; y: 25
                width: parent.width - 110
                spacing: 10
                SolutionHtmlWidget {
                    width: parent.width
                    html: card.modelData.stem
                    color: "white"
                    fontFamily: "Italic"
                }
                OptionLayoutWidget {
                    width: parent.width
                    options: card.modelData.options
                    marginLeft: 50; marginRight: 50; insetLeft: 30; insetRight: 30
                }
                SolutionHtmlWidget {
                    width: parent.width
                    html: card.modelData.answer
                    color: "#84FFA5"
                    fontFamily: "Italic"
                }
            }
        }
    }
}
)";

// Waits (turning the event loop) until the cards made so far are complete.
double waitSettled(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    while (t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (sinceCheck.elapsed() >= 20) { // a look at every card costs a little too
            sinceCheck.restart();
            if (HtmlLayout::allSettled() && TexRenderer::instance().isIdle())
                break;
        }
    }
    return t.nsecsElapsed() / 1e6;
}

bool printWhere = false;

struct ListFigures
{
    qint64 createdAt = 0; // bench::monotonicNs()
    double create = 0, ready = 0, appear = 0, down = 0, up = 0, jump = 0;
    int appearOver = 0, downOver = 0, upOver = 0, jumpOver = 0;
    double appearWork = 0, downWork = 0, upWork = 0, jumpWork = 0; // the UI thread's own part
};

// Scrolls like a hand on a wheel: 40 px a frame until the end (or the top) is reached.
double scroll(QQuickItem *list, int direction, StallMeter &meter, int *over16, double *work)
{
    meter.start();
    QElapsedTimer guard;
    guard.start();
    for (;;) {
        const qreal y = list->property("contentY").toReal();
        const qreal limit = direction > 0 ? list->property("contentHeight").toReal() - list->height() : 0;
        if ((direction > 0 ? y >= limit - 0.5 : y <= 0.5) || guard.elapsed() > 60000)
            break;
        list->setProperty("contentY", direction > 0 ? qMin(limit, y + 40) : qMax(0.0, y - 40));
        waitMs(16);
    }
    const double stall = meter.stop(over16);
    *work = meter.busiest();
    return stall;
}

ListFigures listRun(QQuickView &view, bool formulasCached, bool resultsCached, const QString &shot)
{
    ListFigures f;
    if (!formulasCached) {
        TexRenderer::instance().clearCache(true);
        // The engine is warm, as it is once the application has started.
    }
    if (!resultsCached)
        HtmlLayout::clearCache();
    QVariantList cards;
    for (int i = 0; i < 20; ++i) {
        const CardText c = card(1000 + i);
        cards << QVariantMap{{QStringLiteral("stem"), c.stem},
                             {QStringLiteral("options"), QVariant(c.options)},
                             {QStringLiteral("answer"), c.answer}};
    }
    QQmlComponent component(view.engine());
    component.setData(listQml, QUrl(QStringLiteral("qrc:/bench/List.qml")));
    StallMeter meter;
    meter.start();
    f.createdAt = bench::monotonicNs();
    QElapsedTimer create;
    create.start();
    auto *list = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("model"), cards}}, view.rootContext()));
    if (!list) {
        std::printf("%s\n", qPrintable(component.errorString()));
        return f;
    }
    list->setParentItem(view.contentItem());
    list->setSize(view.size());
    f.create = create.nsecsElapsed() / 1e6;
    f.ready = waitSettled(30000) + f.create;
    waitMs(200);
    f.appear = meter.stop(&f.appearOver);
    f.appearWork = meter.busiest();
    if (printWhere) {
        auto at = [&](qint64 ns) { return (ns - f.createdAt) / 1e6; };
        std::printf("  appearing from %.6f s: longest gap %.1f to %.1f ms (own work %.1f ms), busiest gap "
                    "%.1f to %.1f ms\n",
                    f.createdAt / 1e9, at(meter.longestStart()), at(meter.longestEnd()), meter.longestOwn(),
                    at(meter.busiestStart()), at(meter.busiestEnd()));
    }
    if (!shot.isEmpty()) {
        const bool saved = view.grabWindow().save(shot);
        std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(shot));
    }

    f.down = scroll(list, +1, meter, &f.downOver, &f.downWork);
    waitSettled(30000);
    waitMs(100);
    f.up = scroll(list, -1, meter, &f.upOver, &f.upWork);
    waitSettled(30000);

    // Jumps a card at a time, as a list's "next" control would.
    HtmlLayout::clearCache();
    meter.start();
    const int count = list->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i),
                                  Q_ARG(int, 1 /* ListView.Beginning */));
        waitMs(30);
    }
    f.jump = meter.stop(&f.jumpOver);
    f.jumpWork = meter.busiest();
    delete list;
    waitMs(100);
    return f;
}

void listFigures(int rounds, int only, const QString &shot, QSize size)
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setColor(QColor(0x0B, 0x1A, 0x3A));
    view.resize(size);
    view.show();
    // What the application prepares after its first frame: the formulas, the cards' types, and
    // what the first cards would make on this thread.
    ViewWarmUp::start(view.engine(), &view);
    const int warmUpCount = int(TexRenderer::warmUpFormulas().size());
    QElapsedTimer w;
    w.start();
    while ((TexRenderer::instance().warmedUp() < warmUpCount || !ViewWarmUp::finished()) &&
           w.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    waitMs(300);

    struct Case
    {
        const char *name;
        bool formulas, results;
        bool once;
    };
    // The first list of a run also makes the views' QML types for the first time, as the
    // first question page opened does; the cases after it are the ones the targets are for.
    const Case cases[] = {
        {"the run's first, nothing cached (engine warm)", false, false, true},
        {"nothing cached (engine warm)", false, false, false},
        {"formulas cached", true, false, false},
        {"formulas and layouts cached", true, true, false},
    };
    for (const Case &c : cases) {
        if (only >= 0 && &c - cases != only)
            continue;
        for (int round = 0; round < (c.once ? 1 : rounds); ++round) {
            const ListFigures f = listRun(view, c.formulas, c.results,
                                          &c == cases + qMax(0, only) && round == 0 ? shot : QString());
            std::printf("list of 20 cards, %s: first cards created in %.1f ms, ready after %.1f ms; longest "
                        "UI-thread stall (its own work in the busiest gap) "
                        "while appearing %.1f ms (%.1f ms, %d over 16 ms), scrolling down %.1f ms (%.1f ms, "
                        "%d), back up %.1f ms (%.1f ms, %d), "
                        "jumping card by card %.1f ms (%.1f ms, %d)  [target <= 16 ms]\n",
                        c.name, f.create, f.ready, f.appear, f.appearWork, f.appearOver, f.down, f.downWork,
                        f.downOver, f.up, f.upWork, f.upOver, f.jump, f.jumpWork, f.jumpOver);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList parts;
    int rounds = 1;
    int only = -1;
    QString shot;
    QSize size(1920, 1080);
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--case") && i + 1 < args.size())
            only = args[++i].toInt();
        else if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = args[++i];
        else if (args[i] == QLatin1String("--where"))
            printWhere = true;
        else if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            size = QSize(args[i + 1].section(u'x', 0, 0).toInt(), args[i + 1].section(u'x', 1, 1).toInt()),
            ++i;
        else
            parts << args[i];
    }
    ScreenUtil::instance().setScreenSize(size.width(), size.height());
    if (parts.isEmpty())
        parts = {QStringLiteral("engine"), QStringLiteral("card"), QStringLiteral("list")};
    std::printf("bench/html: a question card = a stem with 5 formulas, 4 options with a formula each, "
                "a worked answer with 3 formulas (12 formulas)\n");
    if (parts.contains(QLatin1String("engine")))
        engineFigures();
    if (parts.contains(QLatin1String("card")))
        cardFigures(qMax(rounds, 20));
    if (parts.contains(QLatin1String("list")))
        listFigures(rounds, only, shot, size.isEmpty() ? QSize(1920, 1080) : size);
    return 0;
}
