/*
 * Turns TeX formulas into SVG by running a script bundle in an embedded JavaScript engine. load()
 * must succeed first: it evaluates the bundle and checks that a callable convert has appeared on
 * the global object KalvoMathJax. convert() then tests the source's length and nesting, calls that
 * function and sorts the outcome into stopped, failed, or SVG with its viewBox. interrupt() sets a
 * flag in the engine that lasts until convert() or clearInterrupt() takes it back.
 */
#include "platform/html/tex_engine.h"

#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QRegularExpression>
#include <QStringView>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the unnamed
// one.
static void initBundle()
{
    // The bundle is an object of the static core library; this pulls it into every binary.
    Q_INIT_RESOURCE(mathjax);
}

namespace {

// The bundle is minified code that the engine's compiler comments on at length; those
// hints say nothing about our formulas. Dropped on the loading thread only.
QtMessageHandler previousHandler = nullptr;
// The message handler serves the whole process; a flag for each thread lets other threads'
// messages through during a load.
thread_local bool loadingBundle = false;

void quietCompiler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (loadingBundle && context.category && qstrcmp(context.category, "qt.qml.compiler") == 0)
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

// Defined here, where QJSEngine is a complete type, because the header only declares it and
// unique_ptr must be able to delete it.
TexEngine::TexEngine() = default;
TexEngine::~TexEngine() = default;

bool TexEngine::load(QString *error, const QString &path)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    initBundle();
    QFile file(path.isEmpty() ? QStringLiteral(":/mathjax/tex2svg.js") : path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(file.fileName()));
    const QString script = QString::fromUtf8(file.readAll());

    _engine = std::make_unique<QJSEngine>();
    QJSValue global = _engine->globalObject();
    // The bundle looks for the global object under this name; the engine does not define it.
    global.setProperty(QStringLiteral("globalThis"), global);
    // The empty object has to exist before the script runs; the check for convert below looks for
    // what the script has put in it.
    global.setProperty(QStringLiteral("KalvoMathJax"), _engine->newObject());
    loadingBundle = true;
    QtMessageHandler previous = qInstallMessageHandler(quietCompiler);
    // When two loads overlap, the handler returned can be quietCompiler itself. Keeping that as
    // previousHandler would make the filter call itself without end.
    if (previous != quietCompiler)
        previousHandler = previous;
    const QJSValue result = _engine->evaluate(script, file.fileName());
    qInstallMessageHandler(previous == quietCompiler ? previousHandler : previous);
    loadingBundle = false;
    if (result.isError()) {
        _engine.reset();
        return fail(result.toString());
    }
    // A script can run without an error and still not provide the function.
    if (!global.property(QStringLiteral("KalvoMathJax")).property(QStringLiteral("convert")).isCallable()) {
        _engine.reset();
        return fail(QStringLiteral("the formula script defines no converter"));
    }
    _loaded = true;
    return true;
}

// Counts how deep groups go without matching their kinds, so unbalanced source is not refused for
// that. In \begin{cases} the environment counts 1 and the braces around its name 1 more, a depth
// of 2 that falls back to 1 after the name.
QString TexEngine::checkBounds(const QString &tex)
{
    if (tex.size() > maxLength)
        return QStringLiteral("TeX input too long");
    int depth = 0;
    int deepest = 0;
    // A control word: a backslash and the letters after it.
    auto wordAt = [&tex](qsizetype at) {
        qsizetype end = at + 1;
        // isLetter() also accepts Greek or Chinese characters, which do not belong to a control
        // word, hence the limit to ASCII.
        while (end < tex.size() && tex.at(end).isLetter() && tex.at(end).unicode() < 128)
            ++end;
        return QStringView(tex).mid(at + 1, end - at - 1);
    };
    for (qsizetype i = 0; i < tex.size(); ++i) {
        const QChar c = tex.at(i);
        if (c == u'\\') {
            const QStringView word = wordAt(i);
            if (word == u"left" || word == u"begin")
                ++depth;
            else if (word == u"right" || word == u"end")
                --depth;
            // For \{ the word is empty and 1 is added, so the loop's own step passes the brace.
            // For \frac, 4 is added, which lands on the c.
            i += qMax<qsizetype>(1, word.size()); // an escaped character is never a group
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            --depth;
        }
        deepest = qMax(deepest, depth);
    }
    if (deepest > maxDepth)
        return QStringLiteral("TeX input nested too deeply");
    return QString();
}

QRectF TexEngine::parseViewBox(const QByteArray &svg)
{
    static const QRegularExpression re(QStringLiteral("viewBox=\"([-0-9.eE+ ]+)\""));
    // The root's attribute stands near the start, so the long path data after it need not be
    // converted or searched.
    const auto m = re.match(QString::fromLatin1(svg.left(1024)));
    if (!m.hasMatch())
        return QRectF();
    const QStringList parts = m.captured(1).split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return QRectF();
    // Left, top, width and height: "0 -750 500 900" gives a top of -750 and a bottom of 150, which
    // TexSvg reads as 0.75 em above the baseline and 0.15 em below.
    return QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble());
}

TexSvg TexEngine::convert(const QString &tex, bool display)
{
    TexSvg out;
    // Tested before the engine, so a refused source gets the same message whether or not the
    // script has loaded.
    out.error = checkBounds(tex);
    if (!out.error.isEmpty())
        return out;
    if (!_loaded) {
        out.error = QStringLiteral("TeX renderer unavailable");
        return out;
    }
    QJSValue convert =
        _engine->globalObject().property(QStringLiteral("KalvoMathJax")).property(QStringLiteral("convert"));
    const QJSValue result = convert.call({QJSValue(tex), QJSValue(display)});
    // Looked at before the result, since a stopped call also returns an error, which would be
    // blamed on the formula. An interrupt that lands just after the call has ended counts as a
    // stop too.
    if (_engine->isInterrupted()) {
        // Cleared first, or the reset call below would itself be stopped.
        _engine->setInterrupted(false);
        // Stopped anywhere inside MathJax: what it keeps between formulas is put right.
        QJSValue reset = _engine->globalObject()
                             .property(QStringLiteral("KalvoMathJax"))
                             .property(QStringLiteral("reset"));
        if (reset.isCallable())
            reset.call();
        out.error = QStringLiteral("TeX input took too long");
        out.cut = true;
        return out;
    }
    // A script exception arrives as an error value; a failure the script reports itself comes in
    // the error property read next.
    if (result.isError() || !result.isObject()) {
        out.error = result.toString();
        return out;
    }
    const QJSValue error = result.property(QStringLiteral("error"));
    if (!error.isUndefined()) {
        out.error = error.toString();
        return out;
    }
    out.svg = result.property(QStringLiteral("svg")).toString().toUtf8();
    out.viewBox = parseViewBox(out.svg);
    if (out.svg.isEmpty())
        out.error = QStringLiteral("TeX renderer returned no picture");
    return out;
}

// Has no effect before load() has made an engine.
void TexEngine::interrupt()
{
    if (_engine)
        _engine->setInterrupted(true);
}

bool TexEngine::isInterrupted() const
{
    return _engine && _engine->isInterrupted();
}

// Called before a conversion, this keeps a late interrupt() aimed at the previous one from
// stopping the new one.
void TexEngine::clearInterrupt()
{
    if (_engine)
        _engine->setInterrupted(false);
}
