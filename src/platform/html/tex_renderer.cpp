#include "platform/html/tex_renderer.h"

#include "platform/html/tex_engine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QThread>
#include <QWaitCondition>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

QString TexRequest::key() const
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(QString::number(em, 'f', 3), color.name(QColor::HexArgb), family, QString::number(dpr, 'f', 3),
             tex);
}

namespace {

QByteArray escapeAttribute(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

// MathJax's SVG made fit for Qt Svg: nested <svg> viewports (stretched arrows and braces)
// become groups, glyphs lose the hairline that a zero-width stroke draws in Qt, and the
// colour and the family are put in.
QByteArray TexRenderer::prepareSvg(const QByteArray &svg, const QColor &color, const QString &family)
{
    QString source = QString::fromUtf8(svg);
    static const QRegularExpression nested(QStringLiteral(
        "<svg width=\"([-0-9.e]+)\" height=\"([-0-9.e]+)\" x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\" "
        "viewBox=\"([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)\">"));
    qsizetype from = 1; // past the root element
    for (;;) {
        const auto m = nested.match(source, from);
        if (!m.hasMatch())
            break;
        const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
        const double vw = m.captured(7).toDouble(), vh = m.captured(8).toDouble();
        const double sx = vw > 0 ? w / vw : 1, sy = vh > 0 ? h / vh : 1;
        const QString group =
            QStringLiteral("<g transform=\"translate(%1,%2) scale(%3,%4) translate(%5,%6)\">")
                .arg(m.captured(3), m.captured(4), QString::number(sx, 'g', 8), QString::number(sy, 'g', 8))
                .arg(-m.captured(5).toDouble(), 0, 'g', 8)
                .arg(-m.captured(6).toDouble(), 0, 'g', 8);
        source.replace(m.capturedStart(), m.capturedLength(), group);
        const qsizetype close = source.indexOf(QLatin1String("</svg>"), m.capturedStart() + group.size());
        if (close < 0)
            break;
        source.replace(close, 6, QStringLiteral("</g>"));
        from = m.capturedStart() + group.size();
    }
    static const QRegularExpression bare(QStringLiteral("<(path|text) (?![^>]*stroke-width)"));
    source.replace(bare, QStringLiteral("<\\1 stroke=\"none\" "));
    QByteArray out = source.toUtf8();
    out.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    if (!family.isEmpty())
        out.replace("font-family=\"serif\"", "font-family=\"" + escapeAttribute(family) + "\"");
    return out;
}

namespace {

// Draws MathJax's SVG at the requested size in the requested colour.
TexPicture rasterize(const TexSvg &svg, const TexRequest &request)
{
    TexPicture out;
    out.width = svg.widthEm() * request.em;
    out.ascent = svg.ascentEm() * request.em;
    out.descent = svg.descentEm() * request.em;
    if (out.width <= 0 || out.ascent + out.descent <= 0)
        return out; // an empty formula: a box of no size

    QSvgRenderer renderer(TexRenderer::prepareSvg(svg.svg, request.color, request.family));
    if (!renderer.isValid()) {
        out.error = QStringLiteral("TeX renderer returned no picture");
        return out;
    }
    const QSize pixels(qMax(1, qCeil(out.width * request.dpr)),
                       qMax(1, qCeil((out.ascent + out.descent) * request.dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(request.dpr, request.dpr);
        renderer.render(&painter, QRectF(0, 0, out.width, out.ascent + out.descent));
        if (request.color.alpha() < 255) {
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(QRectF(0, 0, out.width, out.ascent + out.descent),
                             QColor(0, 0, 0, request.color.alpha()));
        }
    }
    image.setDevicePixelRatio(request.dpr);
    out.image = image;
    return out;
}

} // namespace

namespace {

std::atomic_int g_firstLimit{TexRenderer::firstLimitMs};
std::atomic_int g_retryLimit{TexRenderer::retryLimitMs};
QMutex g_hookMutex;
TexRenderer::TryHook g_tryHook;

// Time the calling thread has spent on a processor, in milliseconds; -1 where it cannot be told.
qint64 threadCpuMs()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec ts;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#endif
    return -1;
}

} // namespace

void TexRenderer::setLimits(int firstMs, int retryMs)
{
    g_firstLimit.store(qMax(1, firstMs));
    g_retryLimit.store(qMax(1, retryMs));
}

int TexRenderer::firstLimit()
{
    return g_firstLimit.load();
}

int TexRenderer::retryLimit()
{
    return g_retryLimit.load();
}

void TexRenderer::setTryHook(TryHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_tryHook = std::move(hook);
}

// Runs MathJax and draws its pictures on a thread of its own. A watchdog stops a
// conversion that runs away; one that it stops is tried again once nothing else waits, and
// is neither delivered nor kept until a try has had its time.
class TexWorker : public QObject
{
    Q_OBJECT
public:
    TexWorker()
    {
        _watchdog.reset(QThread::create([this] { watch(); }));
        _watchdog->start();
    }
    ~TexWorker() override
    {
        {
            QMutexLocker lock(&_mutex);
            _quit = true;
            _changed.wakeAll();
        }
        _watchdog->wait();
    }

    void ensureLoaded()
    {
        if (_engine.isLoaded() || _loadFailed)
            return;
        QString error;
        if (!_engine.load(&error)) {
            _loadFailed = true;
            qWarning("Formula renderer not available: %s", qPrintable(error));
        }
    }

    // Conversions posted and not yet started; warming up and tries again wait while there
    // are any.
    std::atomic_int queued{0};
    std::atomic_int warmed{0};

    void render(const QString &key, const TexRequest &request)
    {
        queued.fetch_sub(1);
        attempt(key, request, 0);
    }

    // One formula of the warm-up set, then the next one once nothing else waits.
    void warmUp(const QStringList &formulas, int next)
    {
        ensureLoaded();
        if (next >= formulas.size() || !_engine.isLoaded())
            return;
        auto again = [this, formulas](int at) {
            QMetaObject::invokeMethod(
                this, [this, formulas, at] { warmUp(formulas, at); }, Qt::QueuedConnection);
        };
        if (queued.load() > 0 || !_retries.isEmpty()) {
            again(next); // behind the conversions waiting now
            return;
        }
        const std::optional<TexSvg> svg = svgFor(formulas.at(next), 0);
        if (svg && svg->ok()) {
            TexRequest request;
            request.tex = formulas.at(next);
            request.em = 22 / 0.442;
            request.color = Qt::white;
            request.family = QStringLiteral("Italic");
            rasterize(*svg, request); // Qt Svg's first pictures cost more too
        }
        warmed.fetch_add(1);
        again(next + 1);
    }

    void clear() { _svgs.clear(); }

Q_SIGNALS:
    void rendered(const QString &key, const TexPicture &picture);

private:
    struct Retry
    {
        QString key;
        TexRequest request;
        int attempt;
    };

    void attempt(const QString &key, const TexRequest &request, int attempt)
    {
        ensureLoaded();
        const std::optional<TexSvg> svg = svgFor(request.tex, attempt);
        if (!svg) {
            _retries.append({key, request, attempt + 1});
            retryWhenFree();
            return;
        }
        TexPicture picture;
        if (svg->ok())
            picture = rasterize(*svg, request);
        else
            picture.error = svg->error;
        Q_EMIT rendered(key, picture);
    }

    // The oldest stopped conversion, once no other conversion waits.
    void retryWhenFree()
    {
        if (_retryPosted || _retries.isEmpty())
            return;
        _retryPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _retryPosted = false;
                if (_retries.isEmpty())
                    return;
                if (queued.load() == 0) {
                    const Retry retry = _retries.takeFirst();
                    attempt(retry.key, retry.request, retry.attempt);
                }
                retryWhenFree();
            },
            Qt::QueuedConnection);
    }

    // MathJax's result for a formula, or nothing when the watchdog stopped it before it had
    // its time (the formula is then to be tried again). Only results are kept.
    std::optional<TexSvg> svgFor(const QString &tex, int attempt)
    {
        if (TexSvg *svg = _svgs.object(tex))
            return *svg;
        const TexRenderer::TryHook hook = [] {
            QMutexLocker lock(&g_hookMutex);
            return g_tryHook;
        }();
        const int first = TexRenderer::firstLimit();
        {
            QMutexLocker lock(&_mutex);
            _engine.clearInterrupt();
            _deadline = QDeadlineTimer(attempt == 0 ? first : TexRenderer::retryLimit());
            _busy = true;
            _fired = false;
            _changed.wakeAll();
        }
        const qint64 cpuBefore = threadCpuMs();
        if (hook)
            hook(tex, attempt, [this] { return _engine.isInterrupted(); });
        TexSvg result = _engine.convert(tex);
        const qint64 cpuAfter = threadCpuMs();
        {
            QMutexLocker lock(&_mutex);
            _busy = false;
            // The watchdog may have fired just after MathJax was done: the result stands.
            if (_fired && !result.cut)
                _engine.clearInterrupt();
        }
        if (result.cut) {
            // Stopped by the clock, which also runs while the machine is busy with other work.
            // Final only for a try again in which the engine itself worked the first limit's
            // time on the formula (or, where that cannot be told, a try again at all).
            const bool hadTime = attempt > 0 && (cpuBefore < 0 || cpuAfter - cpuBefore >= first);
            if (!hadTime)
                return std::nullopt;
        }
        auto kept = std::make_unique<TexSvg>(std::move(result));
        const TexSvg out = *kept;
        _svgs.insert(tex, kept.release());
        return out;
    }

    void watch()
    {
        QMutexLocker lock(&_mutex);
        while (!_quit) {
            if (!_busy || _fired) {
                _changed.wait(&_mutex);
                continue;
            }
            if (!_changed.wait(&_mutex, _deadline) && _busy && !_fired && _deadline.hasExpired()) {
                _engine.interrupt();
                _fired = true; // once per conversion
            }
        }
    }

    TexEngine _engine;
    bool _loadFailed = false;
    QCache<QString, TexSvg> _svgs{2000};
    QList<Retry> _retries;
    bool _retryPosted = false;
    QMutex _mutex;
    QWaitCondition _changed;
    QDeadlineTimer _deadline;
    bool _busy = false;
    bool _fired = false;
    bool _quit = false;
    std::unique_ptr<QThread> _watchdog;
};

namespace {

TexRenderer *g_renderer = nullptr;

} // namespace

// Tests never quit an event loop, so the application's end is where the engine goes.
void TexRenderer::destroyInstance()
{
    delete std::exchange(g_renderer, nullptr);
}

TexRenderer &TexRenderer::instance()
{
    if (!g_renderer) {
        g_renderer = new TexRenderer; // lives for the application; freed as it ends
        g_renderer->moveToThread(QCoreApplication::instance()->thread());
        qAddPostRoutine(destroyInstance);
    }
    return *g_renderer;
}

TexRenderer::TexRenderer() : _pictures(64 * 1024 * 1024)
{
    qRegisterMetaType<TexRequest>();
    qRegisterMetaType<TexPicture>();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TexRenderer::stopWorker);
}

TexRenderer::~TexRenderer()
{
    stopWorker();
}

void TexRenderer::startWorker()
{
    if (_thread)
        return;
    _thread = new QThread;
    _thread->setObjectName(QStringLiteral("formulas"));
    _worker = new TexWorker;
    _worker->moveToThread(_thread);
    // Its engine was made on that thread and is destroyed there, as the thread ends.
    connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    const quint64 generation = _generation;
    connect(
        _worker, &TexWorker::rendered, this,
        [this, generation](const QString &key, const TexPicture &picture) {
            if (generation == _generation)
                deliver(key, picture);
        },
        Qt::QueuedConnection);
    _thread->start();
}

void TexRenderer::stopWorker()
{
    if (!_thread)
        return;
    ++_generation;
    _thread->quit();
    _thread->wait();
    delete _thread;
    _worker = nullptr;
    _thread = nullptr;
    _warming = false;
    bool wasBusy = false;
    {
        QMutexLocker lock(&_mutex);
        wasBusy = !_pending.isEmpty();
        _pending.clear();
    }
    if (wasBusy)
        Q_EMIT idle();
}

QStringList TexRenderer::warmUpFormulas()
{
    // The constructs of school mathematics, physics and chemistry, each once.
    return {
        QStringLiteral("x"),
        QStringLiteral("f(x)=\\frac{2x+1}{x-3}"),
        QStringLiteral("\\sqrt{x^2+1}+\\sqrt[3]{27}"),
        QStringLiteral("a_1^2+a_{n+1}=2^{-1}"),
        QStringLiteral("\\vec{a}\\cdot\\vec{b}=0,\\ \\overrightarrow{AB}\\perp\\overline{CD}"),
        QStringLiteral("\\angle A=60^\\circ,\\ \\triangle ABC\\cong\\triangle DEF,\\ AB\\parallel CD"),
        QStringLiteral("\\begin{cases}x+y=5\\\\2x-y=1\\end{cases}"),
        QStringLiteral("\\left(-\\frac{b}{2a},\\frac{4ac-b^2}{4a}\\right)"),
        QStringLiteral("\\sin^2\\alpha+\\cos^2\\alpha=1,\\ \\tan\\theta,\\ \\log_2(x+1)"),
        QStringLiteral(
            "\\sum_{k=1}^{n}k=\\frac{n(n+1)}{2},\\ \\lim_{x\\to 0}\\frac{\\sin x}{x},\\ \\int_0^1 x^2\\,dx"),
        QStringLiteral("|x-1|\\le 2,\\ x\\ge 0,\\ a\\neq 0,\\ \\pm\\times\\div\\approx,\\ A\\cap "
                       "B=\\varnothing,\\ x\\in\\{x\\mid x>-1\\}"),
        QStringLiteral("v=\\frac{s}{t}=5\\,\\text{m/s},\\ F_{\\text{浮}}=\\rho_{\\text{液}}gV_{\\text{排}}"),
        QStringLiteral("\\begin{array}{cc}1&2\\\\3&4\\end{array}"),
        QStringLiteral("\\ce{2H2 + O2 ->[点燃] 2H2O}"),
        QStringLiteral("\\ce{N2 + 3H2 <=>[高温、高压][催化剂] 2NH3},\\ \\ce{SO4^2-},\\ \\ce{CO2 ^}"),
    };
}

void TexRenderer::warmUp()
{
    if (_warming)
        return;
    startWorker();
    _warming = true;
    QMetaObject::invokeMethod(
        _worker, [worker = _worker, formulas = warmUpFormulas()] { worker->warmUp(formulas, 0); });
}

int TexRenderer::warmedUp() const
{
    return _worker ? _worker->warmed.load() : 0;
}

std::optional<TexPicture> TexRenderer::picture(const TexRequest &request)
{
    const QString key = request.key();
    {
        QMutexLocker lock(&_mutex);
        if (const TexPicture *found = _pictures.object(key))
            return *found;
        if (_pending.contains(key))
            return std::nullopt;
        _pending.insert(key);
    }
    if (QThread::currentThread() == thread())
        post(key, request);
    else
        QMetaObject::invokeMethod(
            this, [this, key, request] { post(key, request); }, Qt::QueuedConnection);
    return std::nullopt;
}

void TexRenderer::post(const QString &key, const TexRequest &request)
{
    {
        QMutexLocker lock(&_mutex);
        if (!_pending.contains(key))
            return; // forgotten meanwhile (the engine was restarted)
    }
    startWorker();
    _worker->queued.fetch_add(1);
    QMetaObject::invokeMethod(_worker, [worker = _worker, key, request] { worker->render(key, request); });
}

bool TexRenderer::isPending(const QString &key) const
{
    QMutexLocker lock(&_mutex);
    return _pending.contains(key);
}

bool TexRenderer::isIdle() const
{
    QMutexLocker lock(&_mutex);
    return _pending.isEmpty();
}

int TexRenderer::pendingCount() const
{
    QMutexLocker lock(&_mutex);
    return int(_pending.size());
}

void TexRenderer::deliver(const QString &key, const TexPicture &picture)
{
    bool nowIdle = false;
    {
        QMutexLocker lock(&_mutex);
        // A picture larger than the whole cache would be dropped at once and asked for again.
        const qsizetype cost = qBound<qsizetype>(1, picture.image.sizeInBytes(), _pictures.maxCost() / 16);
        _pictures.insert(key, new TexPicture(picture), cost);
        _pending.remove(key);
        nowIdle = _pending.isEmpty();
    }
    Q_EMIT pictureReady(key);
    if (nowIdle)
        Q_EMIT idle();
}

void TexRenderer::clearCache(bool svgToo)
{
    {
        QMutexLocker lock(&_mutex);
        _pictures.clear();
    }
    if (svgToo && _worker)
        QMetaObject::invokeMethod(
            _worker, [worker = _worker] { worker->clear(); }, Qt::BlockingQueuedConnection);
}

void TexRenderer::restartEngine()
{
    stopWorker();
    QMutexLocker lock(&_mutex);
    _pictures.clear();
}

#include "moc_tex_renderer.cpp"
#include "tex_renderer.moc"
