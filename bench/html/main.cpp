// The question view's costs: a question card (a stem with five formulas, four options, a
// worked answer) laid out and painted with MathJax cold, with a warm engine, and from the
// cache; MathJax's time per formula; and how long the UI thread is held up at most while
// a list of twenty such cards appears and is scrolled through.
#include "platform/html/html_layout.h"
#include "platform/html/tex_engine.h"
#include "platform/html/tex_renderer.h"
#include "platform/screen_util.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One card's fragments; `n` changes the numbers so that every card has formulas of its own.
QStringList card(int n)
{
    const QString a = QString::number(n + 2), b = QString::number(n + 3);
    return {
        QStringLiteral("已知函数 <tex>f(x)=\\frac{%1x+1}{x-%2}</tex>，<tex>g(x)=\\sqrt{x^2+%1}</tex>，在 <tex>\\triangle ABC</tex> 中 "
                       "<tex>\\angle A=%160^\\circ</tex>，且 <tex>\\vec{a}\\cdot\\vec{b}=%2</tex>，求 <tex>f(%1)</tex> 的值。")
            .arg(a, b),
        QStringLiteral("<tex>\\frac{%1}{%2}</tex>").arg(a, b),
        QStringLiteral("<tex>%1\\sqrt{%2}</tex>").arg(a, b),
        QStringLiteral("<tex>-\\frac{%2}{%1}</tex>").arg(a, b),
        QStringLiteral("<tex>%1^{%2}</tex>").arg(a, b),
        QStringLiteral("解：由题意 <tex>f(%1)=\\frac{%1\\cdot%1+1}{%1-%2}</tex>，化简得 "
                       "<tex>\\begin{cases}x+y=%1\\\\x-y=%2\\end{cases}</tex>，所以答案为 <tex>\\frac{%1}{%2}</tex>。")
            .arg(a, b),
    };
}

struct Card
{
    std::vector<std::unique_ptr<HtmlLayout>> parts;
};

std::unique_ptr<Card> makeCard(int n)
{
    auto c = std::make_unique<Card>();
    for (const QString &html : card(n)) {
        auto l = std::make_unique<HtmlLayout>();
        l->setColor(Qt::white);
        l->setFontFamily(QStringLiteral("Italic"));
        l->setAvailableWidth(1500);
        l->setHtml(html);
        c->parts.push_back(std::move(l));
    }
    return c;
}

bool ready(Card &c)
{
    bool all = true;
    for (auto &l : c.parts)
        all = l->ready() && all;
    return all;
}

void paint(Card &c)
{
    QImage image(1500, 1200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    qreal y = 0;
    for (auto &l : c.parts) {
        for (int i = 0; i < l->segmentCount(); ++i) {
            p.save();
            p.translate(0, y + l->segmentRect(i).y());
            l->paintSegment(i, &p);
            p.restore();
        }
        y += l->height();
    }
}

// Lays a card out and paints it, waiting for its formulas; milliseconds.
double layOutAndPaint(int n)
{
    QElapsedTimer t;
    t.start();
    auto c = makeCard(n);
    while (!ready(*c))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    paint(*c);
    return t.nsecsElapsed() / 1e6;
}

// The longest time the UI thread went without turning its event loop while `run` lasts.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        connect(&_timer, &QTimer::timeout, this, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _worst = std::max(_worst, now - _last);
            _last = now;
        });
    }
    void start()
    {
        _worst = 0;
        _clock.start();
        _last = 0;
        _timer.start(1);
    }
    double stop()
    {
        _timer.stop();
        return _worst / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _worst = 0;
};

// The list as a page would build it: each card made by an incubating Loader, so that
// making twenty cards is spread over frames.
const char *listQml = R"(
import QtQuick
import Kalvo
ListView {
    width: 1920; height: 1080
    model: 20
    spacing: 20
    property bool asynchronousCards: true
    delegate: Loader {
        id: cardLoader
        required property int index
        width: ListView.view.width
        asynchronous: ListView.view.asynchronousCards
        sourceComponent: Column {
            width: 1920
            spacing: 10
            Repeater {
                model: cards[cardLoader.index]
                delegate: SolutionHtmlWidget {
                    required property string modelData
                    width: 1500
                    html: modelData
                    color: "white"
                    fontFamily: "Italic"
                }
            }
        }
    }
}
)";

// The fragments of every card made so far, found through the item tree.
void collect(QQuickItem *item, QList<HtmlLayout *> *layouts, bool *loading)
{
    if (item->inherits("QQuickLoader") && item->property("status").toInt() == 2 /* Loader.Loading */)
        *loading = true;
    if (auto *l = item->property("htmlLayout").value<HtmlLayout *>())
        layouts->append(l);
    for (QQuickItem *child : item->childItems())
        collect(child, layouts, loading);
}

bool allReady(QQuickItem *root)
{
    QList<HtmlLayout *> layouts;
    bool loading = false;
    collect(root, &layouts, &loading);
    if (loading || layouts.isEmpty())
        return false;
    for (HtmlLayout *l : layouts)
        if (!l->ready())
            return false;
    return TexRenderer::instance().isIdle();
}

} // namespace

bool listRun(bool asynchronous, bool cached)
{
    // Twenty cards appear in a list, formulas converted on the worker thread.
    if (!cached) {
        TexRenderer::instance().restartEngine();
        TexRenderer::instance().warmUp();
    }
    QVariantList cards;
    for (int i = 0; i < 20; ++i)
        cards << QVariant(card(1000 + i));
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.rootContext()->setContextProperty(QStringLiteral("cards"), cards);
    view.resize(1920, 1080);
    view.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10); // the engine loads meanwhile

    StallMeter meter;
    meter.start();
    QElapsedTimer appear;
    appear.start();
    QQmlComponent component(view.engine());
    component.setData(listQml, QUrl(QStringLiteral("qrc:/bench/List.qml")));
    QElapsedTimer create;
    create.start();
    auto *list = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("asynchronousCards"), asynchronous}}, view.rootContext()));
    if (!list) {
        std::printf("%s\n", qPrintable(component.errorString()));
        return false;
    }
    list->setParentItem(view.contentItem());
    const double createMs = create.nsecsElapsed() / 1e6;
    while (!allReady(list) && appear.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double appearMs = appear.nsecsElapsed() / 1e6;
    const double appearStall = meter.stop();

    meter.start();
    const int count = list->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1 /* ListView.Beginning */));
        QElapsedTimer frame;
        frame.start();
        while (frame.elapsed() < 30 || (!allReady(list) && frame.elapsed() < 10000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!allReady(list))
            std::printf("  card %d did not get ready\n", i);
    }
    const double scrollStall = meter.stop();
    std::printf("list of 20 cards, %s: first cards created in %.1f ms, visible ones ready after %.1f ms; "
                "longest UI-thread stall while appearing %.1f ms, while scrolling through all 20 %.1f ms  [target <= 16 ms]\n",
                asynchronous ? "cards made by incubating Loaders" : cached ? "cards made at once, formulas cached" : "cards made at once", createMs, appearMs, appearStall, scrollStall);
    delete list;
    return true;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ScreenUtil::instance().setScreenSize(1920, 1080);
    std::printf("bench/html: a question card = a stem with 5 formulas, 4 options with a formula each, "
                "a worked answer with 3 formulas (12 formulas)\n");

    {
        QElapsedTimer t;
        t.start();
        TexEngine engine;
        QString error;
        if (!engine.load(&error)) {
            std::printf("MathJax did not load: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("MathJax engine load (bundle evaluated in a new QJSEngine): %.1f ms\n", t.nsecsElapsed() / 1e6);
        const QStringList sample = card(100).join(QString()).split(QStringLiteral("<tex>"));
        QList<double> times;
        for (int round = 0; round < 3; ++round) {
            for (qsizetype i = 1; i < sample.size(); ++i) {
                const QString tex = sample[i].section(QStringLiteral("</tex>"), 0, 0) + QString(round, u' ');
                QElapsedTimer one;
                one.start();
                const TexSvg svg = engine.convert(tex);
                times << one.nsecsElapsed() / 1e6;
                if (!svg.ok())
                    std::printf("  formula failed: %s\n", qPrintable(svg.error));
            }
        }
        const double first = times.first();
        std::sort(times.begin(), times.end());
        double sum = 0;
        for (double v : times)
            sum += v;
        std::printf("MathJax per formula, warm engine (%lld conversions): first %.1f ms, mean %.1f ms, median %.1f ms, max %.1f ms  [target < 40 ms]\n",
                    qlonglong(times.size()), first, sum / times.size(), times[times.size() / 2], times.last());
    }

    TexRenderer::instance().restartEngine();
    std::printf("card, MathJax cold (engine started by the card): %.1f ms\n", layOutAndPaint(0));
    TexRenderer::instance().clearCache(true);
    const double warm = layOutAndPaint(1);
    std::printf("card, warm engine, nothing cached: %.1f ms (%.1f ms per formula)  [target < 40 ms per formula]\n", warm, warm / 12);
    QList<double> cached;
    for (int i = 0; i < 20; ++i)
        cached << layOutAndPaint(1);
    std::sort(cached.begin(), cached.end());
    std::printf("card from the cache, laid out and painted: median %.2f ms, max %.2f ms  [target < 5 ms]\n",
                cached[cached.size() / 2], cached.last());

    for (bool asynchronous : {false, true}) {
        if (!listRun(asynchronous, false))
            return 1;
    }
    if (!listRun(false, true))
        return 1;
    return 0;
}
