#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class QThread;
class TexWorker;

// One formula as the view wants it drawn.
struct TexRequest
{
    QString tex;
    qreal em = 16; // the math em in logical pixels
    QColor color = Qt::black;
    QString family; // family of text inside the formula (\text, Chinese)
    qreal dpr = 1;  // device pixels per logical pixel

    QString key() const;
};

// A formula ready to draw: a picture in device pixels and its box in logical pixels, or
// the reason it cannot be drawn.
struct TexPicture
{
    QImage image;
    qreal width = 0;
    qreal ascent = 0;  // above the baseline
    qreal descent = 0; // below the baseline
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Turns TeX into pictures off the UI thread. Pictures are cached by formula, size, colour,
// family and pixel ratio; MathJax's SVG is cached by formula, so the same formula in
// another size or colour does not run MathJax again. Lives on the UI thread; picture(),
// isPending(), isIdle() and pendingCount() may be called from any thread.
class TexRenderer : public QObject
{
    Q_OBJECT
public:
    static TexRenderer &instance();

    // The picture when it is ready; otherwise nothing, and the conversion is queued
    // (once, however often it is asked for). pictureReady(key) follows on the UI thread.
    std::optional<TexPicture> picture(const TexRequest &request);
    bool isPending(const QString &key) const;
    bool isIdle() const;
    int pendingCount() const;

    // Forgets the pictures (and, with `svgToo`, MathJax's results).
    void clearCache(bool svgToo = true);
    // Starts a fresh engine, as at the first formula of a run.
    void restartEngine();
    // Loads MathJax now, then converts a set of typical formulas whenever nothing else
    // waits, so that the first formula of a kind does not pay for compiling MathJax's
    // code for it. Once per engine; the UI thread calls it.
    void warmUp();
    // Formulas converted by warmUp() so far (for the benchmark).
    int warmedUp() const;
    // What warmUp() converts.
    static QStringList warmUpFormulas();

    // MathJax's SVG as Qt Svg draws it right, in the given colour and family.
    static QByteArray prepareSvg(const QByteArray &svg, const QColor &color, const QString &family);

    // How long a conversion may run before the watchdog stops it, by the clock: at the first
    // try, and when it is tried again once nothing else waits. A stopped conversion says
    // nothing of its formula when the machine was busy, so it fails for good only when a
    // try again has been stopped after the engine itself worked for the first limit's time
    // on it; otherwise it is tried again. Changed by tests.
    static constexpr int firstLimitMs = 3000;
    static constexpr int retryLimitMs = 12000;
    static void setLimits(int firstMs, int retryMs);
    static int firstLimit();
    static int retryLimit();

    // For tests: called on the formula thread at every try of a conversion, inside the time
    // the watchdog watches, with the TeX, the number of the try (0 for the first) and a test
    // of whether the watchdog has stopped it. Empty for none.
    using TryHook =
        std::function<void(const QString &tex, int attempt, const std::function<bool()> &stopped)>;
    static void setTryHook(TryHook hook);

Q_SIGNALS:
    void pictureReady(const QString &key);
    void idle();

private:
    TexRenderer();
    ~TexRenderer() override;
    static void destroyInstance();
    void startWorker();
    void stopWorker();
    void post(const QString &key, const TexRequest &request);
    void deliver(const QString &key, const TexPicture &picture);

    QThread *_thread = nullptr;
    TexWorker *_worker = nullptr;
    bool _warming = false;
    mutable QMutex _mutex; // guards the pictures and the pending keys
    QCache<QString, TexPicture> _pictures;
    QSet<QString> _pending;
    quint64 _generation = 0;
};
