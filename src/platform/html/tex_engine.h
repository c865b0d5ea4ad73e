#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <memory>

class QJSEngine;

// A formula turned into SVG by MathJax. The picture's user units are thousandths of the
// math em; the viewBox's top is minus the height above the baseline.
struct TexSvg
{
    QByteArray svg;
    QRectF viewBox;
    QString error;    // the formula could not be parsed or laid out: MathJax's message
    bool cut = false; // stopped by interrupt() before it was done; says nothing of the formula

    bool ok() const { return error.isEmpty(); }
    qreal widthEm() const { return viewBox.width() / 1000.0; }
    qreal ascentEm() const { return -viewBox.top() / 1000.0; }
    qreal descentEm() const { return viewBox.bottom() / 1000.0; }
};

// MathJax (TeX input, SVG output) in a JavaScript engine of its own. Not thread-safe: one
// thread uses it, except interrupt(), which any thread may call.
class TexEngine
{
public:
    // Longest TeX source and deepest nesting of groups, environments and \left...\right
    // accepted; beyond them a formula is refused before it reaches MathJax.
    static constexpr int maxLength = 4000;
    static constexpr int maxDepth = 32;

    TexEngine();
    ~TexEngine();
    TexEngine(const TexEngine &) = delete;
    TexEngine &operator=(const TexEngine &) = delete;

    // Loads the bundled script (":/mathjax/tex2svg.js" unless a path is given). Returns
    // false with a message when it cannot.
    bool load(QString *error = nullptr, const QString &path = QString());
    bool isLoaded() const { return _loaded; }

    // A conversion that interrupt() stops comes back `cut`, with an error; the engine is made
    // ready for the next one.
    TexSvg convert(const QString &tex, bool display = true);

    // Stops a conversion that runs too long, or the next one when none runs.
    void interrupt();
    bool isInterrupted() const;
    // Takes back an interrupt() that no conversion has met.
    void clearInterrupt();

    // Why a source is refused before conversion, or an empty text when it is not.
    static QString checkBounds(const QString &tex);

    // The numbers of an SVG root's viewBox attribute.
    static QRectF parseViewBox(const QByteArray &svg);

private:
    std::unique_ptr<QJSEngine> _engine;
    bool _loaded = false;
};
