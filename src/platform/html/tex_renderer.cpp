#include "tex_renderer.h"

#include "tex_engine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QThread>
#include <QWaitCondition>
#include <memory>

QString TexRequest::key() const
{
    return QStringLiteral("%1|%2|%3|%4|%5").arg(QString::number(em, 'f', 3), color.name(QColor::HexArgb), family,
                                                 QString::number(dpr, 'f', 3), tex);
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
        const QString group = QStringLiteral("<g transform=\"translate(%1,%2) scale(%3,%4) translate(%5,%6)\">")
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
    const QSize pixels(qMax(1, qCeil(out.width * request.dpr)), qMax(1, qCeil((out.ascent + out.descent) * request.dpr)));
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
            painter.fillRect(QRectF(0, 0, out.width, out.ascent + out.descent), QColor(0, 0, 0, request.color.alpha()));
        }
    }
    image.setDevicePixelRatio(request.dpr);
    out.image = image;
    return out;
}

} // namespace

// Runs MathJax and draws its pictures on a thread of its own. A watchdog stops a
// conversion that runs away.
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

    void render(const QString &key, const TexRequest &request)
    {
        ensureLoaded();
        TexSvg *svg = _svgs.object(request.tex);
        if (!svg) {
            {
                QMutexLocker lock(&_mutex);
                _deadline = QDeadlineTimer(TexRenderer::conversionTimeoutMs);
                _busy = true;
                _changed.wakeAll();
            }
            auto result = std::make_unique<TexSvg>(_engine.convert(request.tex));
            {
                QMutexLocker lock(&_mutex);
                _busy = false;
            }
            svg = result.get();
            _svgs.insert(request.tex, result.release());
        }
        TexPicture picture;
        if (svg->ok())
            picture = rasterize(*svg, request);
        else
            picture.error = svg->error;
        Q_EMIT rendered(key, picture);
    }

    void clear() { _svgs.clear(); }

Q_SIGNALS:
    void rendered(const QString &key, const TexPicture &picture);

private:
    void watch()
    {
        QMutexLocker lock(&_mutex);
        while (!_quit) {
            if (!_busy) {
                _changed.wait(&_mutex);
                continue;
            }
            if (!_changed.wait(&_mutex, _deadline) && _busy && _deadline.hasExpired())
                _engine.interrupt();
        }
    }

    TexEngine _engine;
    bool _loadFailed = false;
    QCache<QString, TexSvg> _svgs{2000};
    QMutex _mutex;
    QWaitCondition _changed;
    QDeadlineTimer _deadline;
    bool _busy = false;
    bool _quit = false;
    std::unique_ptr<QThread> _watchdog;
};

TexRenderer &TexRenderer::instance()
{
    static TexRenderer *renderer = new TexRenderer; // lives for the run; its thread ends at exit
    return *renderer;
}

TexRenderer::TexRenderer()
    : _pictures(64 * 1024 * 1024)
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
    const quint64 generation = _generation;
    connect(_worker, &TexWorker::rendered, this, [this, generation](const QString &key, const TexPicture &picture) {
        if (generation == _generation)
            deliver(key, picture);
    }, Qt::QueuedConnection);
    _thread->start();
}

void TexRenderer::stopWorker()
{
    if (!_thread)
        return;
    ++_generation;
    _thread->quit();
    _thread->wait();
    delete _worker; // the thread's loop is gone, so deleteLater would never run
    delete _thread;
    _worker = nullptr;
    _thread = nullptr;
    const bool wasBusy = !_pending.isEmpty();
    _pending.clear();
    if (wasBusy)
        Q_EMIT idle();
}

void TexRenderer::warmUp()
{
    startWorker();
    QMetaObject::invokeMethod(_worker, [worker = _worker] { worker->ensureLoaded(); });
}

std::optional<TexPicture> TexRenderer::picture(const TexRequest &request)
{
    const QString key = request.key();
    if (const TexPicture *found = _pictures.object(key))
        return *found;
    if (!_pending.contains(key)) {
        startWorker();
        _pending.insert(key);
        QMetaObject::invokeMethod(_worker, [worker = _worker, key, request] { worker->render(key, request); });
    }
    return std::nullopt;
}

void TexRenderer::deliver(const QString &key, const TexPicture &picture)
{
    // A picture larger than the whole cache would be dropped at once and asked for again.
    const qsizetype cost = qBound<qsizetype>(1, picture.image.sizeInBytes(), _pictures.maxCost() / 16);
    _pictures.insert(key, new TexPicture(picture), cost);
    _pending.remove(key);
    Q_EMIT pictureReady(key);
    if (_pending.isEmpty())
        Q_EMIT idle();
}

void TexRenderer::clearCache(bool svgToo)
{
    _pictures.clear();
    if (svgToo && _worker)
        QMetaObject::invokeMethod(_worker, [worker = _worker] { worker->clear(); }, Qt::BlockingQueuedConnection);
}

void TexRenderer::restartEngine()
{
    stopWorker();
    _pictures.clear();
}

#include "tex_renderer.moc"
