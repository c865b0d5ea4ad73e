#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <optional>

class QThread;
class TexWorker;

// One formula as the view wants it drawn.
struct TexRequest
{
    QString tex;
    qreal em = 16;      // the math em in logical pixels
    QColor color = Qt::black;
    QString family;     // family of text inside the formula (\text, Chinese)
    qreal dpr = 1;      // device pixels per logical pixel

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

    // Longest time one conversion may run before it is stopped.
    static constexpr int conversionTimeoutMs = 3000;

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
