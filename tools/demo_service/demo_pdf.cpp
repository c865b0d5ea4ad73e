// The practice PDFs: drawn at run time with QPdfWriter, one question after another, each a
// rich-text block whose formulas are pictures made by the core's TeX engine.
#include "tools/demo_service/demo_content.h"

#include "platform/html/tex_engine.h"
#include "platform/html/tex_renderer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <memory>

namespace {

// Turns a title and a list of questions into the bytes of an A4 PDF. A question's HTML is built
// first, its formulas are swapped for numbered placeholder images, Qt parses the result, and the
// placeholders then become text objects that a handler paints from SVG. The finished blocks are
// stacked down the page, with page breaks placed between blocks. The TeX engine and the cache of
// converted formulas belong to the calling thread, so a call from another thread loads and fills
// its own.
constexpr int resolution = 144; // dots per inch of the page's coordinates
const QString family = QStringLiteral("Noto Sans CJK SC");

TexEngine &engine()
{
    // MathJax keeps to the thread that loaded it; the PDFs are drawn on one worker thread.
    thread_local std::unique_ptr<TexEngine> mine;
    if (!mine) {
        mine = std::make_unique<TexEngine>();
        mine->load();
    }
    return *mine;
}

// Formulas are drawn into the page as the paths of their SVG, not as pictures: the PDF stays
// small and sharp at any zoom.
constexpr int formulaObject = QTextFormat::UserObject + 1;
// Both lie above UserProperty, the range Qt leaves to applications, so they can't clash with its
// own format properties.
enum FormulaProperty { SvgProperty = QTextFormat::UserProperty + 1, SizeProperty };

class FormulaHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    // The layout asks for this before painting, so the stored size must already be in the page's
    // pixels.
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        return format.property(SizeProperty).toSizeF();
    }
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &format) override
    {
        QSvgRenderer renderer(format.property(SvgProperty).toByteArray());
        renderer.render(painter, rect);
    }
};

// A formula's SVG, ready to draw in black, and its size `em` pixels to the em.
QByteArray formula(const QString &tex, qreal em, QSizeF *size)
{
    // Sets repeat the bank's formulas: each is converted once per run.
    thread_local QHash<QString, TexSvg> converted;
    // A failed conversion is kept too, so bad TeX isn't tried again. The key leaves out `em`
    // because the cached measures are in ems and are scaled below: at 22 pixels to the em, a width
    // of 2 em becomes 44.
    if (!converted.contains(tex))
        converted.insert(tex, engine().convert(tex, false));
    const TexSvg svg = converted.value(tex);
    // `size` stays unset here, so the caller has to test for an empty result first.
    if (!svg.ok())
        return {};
    *size = QSizeF(svg.widthEm() * em, (svg.ascentEm() + svg.descentEm()) * em);
    return TexRenderer::prepareSvg(svg.svg, Qt::black, family);
}

// The question's HTML with a placeholder picture for each formula (its SVG in `formulas`) and
// the bank's pictures as resources of `doc`.
QString resolve(const QString &html, QTextDocument &doc, qreal em, QList<QPair<QByteArray, QSizeF>> *formulas)
{
    static const QRegularExpression tex(QStringLiteral("<tex>(.*?)</tex>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype at = 0;
    for (auto it = tex.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        QSizeF size;
        const QByteArray svg = formula(m.captured(1), em, &size);
        if (svg.isEmpty()) {
            out += m.captured(1).toHtmlEscaped();
            continue;
        }
        // The number is taken before the append, so it equals the formula's index in the list.
        // Repeated formulas get numbers of their own, which keeps two adjacent ones from merging
        // into one text fragment.
        out += QStringLiteral("<img src=\"tex:%1\">").arg(formulas->size());
        formulas->append({svg, size});
    }
    out += html.mid(at);
    static const QRegularExpression picture(QStringLiteral("\\{\\{pictures\\}\\}/([A-Za-z0-9_.-]+)"));
    for (auto it = picture.globalMatch(out); it.hasNext();) {
        const QString file = it.next().captured(1);
        // Registered before the HTML is parsed, under the address that the replacement below
        // writes: "{{pictures}}/a.png" is looked up as "pic:a.png".
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic:") + file),
                        QImage(demo::picturesDir() + u'/' + file));
    }
    out.replace(picture, QStringLiteral("pic:\\1"));
    out.replace(QStringLiteral("<table>"),
                QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\">"));
    return out;
}

// Puts the formulas in place of their placeholders.
void placeFormulas(QTextDocument &doc, const QList<QPair<QByteArray, QSizeF>> &formulas)
{
    // Gathered first, because replacing text while walking the blocks would upset the iterators.
    // An image fills one character and is replaced by one, so the later positions still hold.
    QList<QPair<int, int>> spots; // position, formula
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            if (image.isValid() && image.name().startsWith(QLatin1String("tex:")))
                spots.append({it.fragment().position(), image.name().mid(4).toInt()});
        }
    }
    for (const auto &[position, index] : spots) {
        QTextCursor cursor(&doc);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat object;
        object.setObjectType(formulaObject);
        object.setProperty(SvgProperty, formulas.value(index).first);
        object.setProperty(SizeProperty, formulas.value(index).second);
        object.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
    }
}

QString questionHtml(int number, const Json &question)
{
    const Json &content = json::member(question, "content");
    const Json &inner = json::member(content, "content");
    QString html = QStringLiteral("<b>%1.</b> ").arg(number) + json::shown(json::member(inner, "caption"));
    const Json &children = json::member(inner, "children");
    for (size_t k = 0; children.is_array() && k < children.size(); ++k)
        html += QStringLiteral("<br>(%1) ").arg(k + 1) +
                json::shown(json::member(json::member(children[k], "content"), "caption"));
    const Json &options = json::member(inner, "options");
    // Options are printed for this question type alone, lettered by index: 0 gives A, 3 gives D.
    if (json::text(json::member(content, "type")) == QStringLiteral("单选题") && options.is_array()) {
        for (size_t i = 0; i < options.size(); ++i)
            html += QStringLiteral("<br>%1. ").arg(QChar(char16_t(u'A' + i))) + json::shown(options[i]);
    }
    return html;
}

} // namespace

QByteArray demo::practicePdf(const QString &title, const Json &questions)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("禾嘉学堂 demo service"));
        const QRect area = writer.pageLayout().paintRectPixels(resolution);
        QPainter painter(&writer);

        QFont body(family);
        body.setPointSizeF(11);
        // Points to pixels: 11 * 144 / 72 = 22.
        const qreal em = body.pointSizeF() * resolution / 72.0;
        qreal y = 0;
        auto place = [&](QTextDocument &doc, qreal gap) {
            const qreal height = doc.size().height();
            // The area is about 1480 pixels high, so a block of 120 at y = 1400 moves to a new
            // page. A block already at the top stays there however tall it is, which avoids an
            // empty page before it.
            if (y > 0 && y + height > area.height()) {
                writer.newPage();
                y = 0;
            }
            painter.save();
            painter.translate(0, y);
            doc.drawContents(&painter);
            painter.restore();
            y += height + gap;
        };

        QTextDocument heading;
        // Makes the layout measure text at the writer's resolution; otherwise the heights would
        // not be in the page's pixels.
        heading.documentLayout()->setPaintDevice(&writer);
        QFont big = body;
        big.setPointSizeF(18);
        big.setBold(true);
        heading.setDefaultFont(big);
        heading.setDocumentMargin(0);
        heading.setTextWidth(area.width());
        heading.setPlainText(title);
        place(heading, em * 1.5);

        // Declared outside the loop because the documents refer to it while they are laid out and
        // drawn.
        FormulaHandler formulas;
        for (size_t i = 0; questions.is_array() && i < questions.size(); ++i) {
            QTextDocument doc;
            doc.documentLayout()->setPaintDevice(&writer);
            doc.documentLayout()->registerHandler(formulaObject, &formulas);
            doc.setDefaultFont(body);
            doc.setDocumentMargin(0);
            doc.setTextWidth(area.width());
            QList<QPair<QByteArray, QSizeF>> svgs;
            doc.setHtml(QStringLiteral("<div style=\"line-height: 160%\">") +
                        resolve(questionHtml(int(i) + 1, questions[i]), doc, em, &svgs) +
                        QStringLiteral("</div>"));
            // Has to come before place(), which reads the document's height: the formulas' real
            // sizes change it.
            placeFormulas(doc, svgs);
            place(doc, em * 1.2);
        }
    }
    // The inner scope has destroyed the painter and the writer by now, which completes the PDF.
    // Read any earlier, the buffer would lack its end.
    return buffer.data();
}

#include "demo_pdf.moc"
