#include "html_fragment.h"

#include <QRegularExpression>
#include <QSet>

namespace HtmlFragment {

QString decodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    static const QRegularExpression re(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
    static const QHash<QString, QString> named = {
        {QStringLiteral("lt"), QStringLiteral("<")},   {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("times"), QStringLiteral("×")}, {QStringLiteral("divide"), QStringLiteral("÷")},
        {QStringLiteral("le"), QStringLiteral("≤")},   {QStringLiteral("ge"), QStringLiteral("≥")},
        {QStringLiteral("deg"), QStringLiteral("°")},  {QStringLiteral("middot"), QStringLiteral("·")},
    };
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.at(1).toLower() == u'x' ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else if (named.contains(name)) {
            replacement = named.value(name);
        }
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString extractFormulas(const QString &html, QStringList *formulas)
{
    static const QRegularExpression re(QStringLiteral("<tex(?:\\s[^>]*)?>(.*?)</tex\\s*>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(html).mid(last, m.capturedStart() - last);
        out += QStringLiteral("<img src=\"%1%2\">").arg(QLatin1String(formulaScheme)).arg(formulas->size());
        formulas->append(decodeEntities(m.captured(1)).trimmed());
        last = m.capturedEnd();
    }
    if (last == 0)
        return html;
    out += QStringView(html).mid(last);
    return out;
}

QString stripTags(const QString &html)
{
    static const QRegularExpression re(QStringLiteral("<[^>]*>"));
    QString out = html;
    out.remove(re);
    return out;
}

namespace {

bool isVoid(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("area"), QStringLiteral("base"),  QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),   QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"), QStringLiteral("meta"),  QStringLiteral("source"), QStringLiteral("track"),
        QStringLiteral("wbr"),  QStringLiteral("image"),
    };
    return names.contains(name);
}

bool showsSomething(const QString &html)
{
    if (html.contains(QLatin1String("<img"), Qt::CaseInsensitive))
        return true;
    return !decodeEntities(stripTags(html)).trimmed().isEmpty();
}

} // namespace

QList<Segment> splitTables(const QString &html)
{
    static const QRegularExpression tagRe(QStringLiteral("<!--.*?-->|<(/?)([a-zA-Z][a-zA-Z0-9]*)\\b[^>]*?(/?)>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    struct Open
    {
        QString name;
        QString tag;
    };
    QList<Open> open; // elements open outside tables, outermost first
    QList<Segment> out;
    QString current;
    int tableDepth = 0;
    QList<Open> openAtTable;
    qsizetype last = 0;

    auto closing = [](const QList<Open> &stack) {
        QString s;
        for (qsizetype i = stack.size() - 1; i >= 0; --i)
            s += QStringLiteral("</%1>").arg(stack[i].name);
        return s;
    };
    auto opening = [](const QList<Open> &stack) {
        QString s;
        for (const Open &o : stack)
            s += o.tag;
        return s;
    };
    auto push = [&out](const QString &segmentHtml, bool table) {
        if (table || showsSomething(segmentHtml))
            out.append({segmentHtml, table});
    };

    auto it = tagRe.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(2).isEmpty())
            continue; // a comment
        const QString name = m.captured(2).toLower();
        const bool isClose = !m.captured(1).isEmpty();
        const bool selfClosing = !m.captured(3).isEmpty();
        if (name == u"table") {
            if (!isClose) {
                if (tableDepth++ == 0) {
                    current += QStringView(html).mid(last, m.capturedStart() - last);
                    push(current + closing(open), false);
                    current = opening(open);
                    last = m.capturedStart();
                    openAtTable = open;
                }
            } else if (tableDepth > 0 && --tableDepth == 0) {
                current += QStringView(html).mid(last, m.capturedEnd() - last);
                push(current + closing(openAtTable), true);
                current = opening(open);
                last = m.capturedEnd();
            }
            continue;
        }
        if (tableDepth > 0 || isVoid(name) || selfClosing)
            continue;
        if (!isClose) {
            open.append({name, m.captured(0)});
        } else {
            for (qsizetype i = open.size() - 1; i >= 0; --i) {
                if (open[i].name == name) {
                    open.resize(i);
                    break;
                }
            }
        }
    }
    current += QStringView(html).mid(last);
    if (tableDepth > 0) {
        // A table that is never closed runs to the end of the fragment.
        push(current + QStringLiteral("</table>") + closing(openAtTable), true);
    } else {
        push(current, false);
    }
    return out;
}

} // namespace HtmlFragment
