/*
 * Prepares HTML text for rendering: it swaps formulas for numbered placeholders, decodes character
 * references, blanks styles whose CSS does not parse, and cuts markup at its outermost tables. The
 * edits work on the raw string through regular expressions and build no tree; each copies the
 * stretch between two matches and remembers in "last" how far it has got. The two classes at the
 * core are readers for one use, holding a reference to the caller's string and a position in it.
 * CSS faults flow from DeclarationReader through cssErrors() to dropFaultyStyles(), which decodes
 * attribute values first because the reader expects plain CSS.
 */
#include "platform/html/html_fragment.h"

#include <QRegularExpression>
#include <QSet>

namespace HtmlFragment {

// Works in a single pass and never looks at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<". Names are matched with their case, and a reference that is unknown or out of range
// stays in the text as written.
QString decodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    static const QRegularExpression re(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
    static const QHash<QString, QString> named = {
        {QStringLiteral("lt"), QStringLiteral("<")},    {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("times"), QStringLiteral("×")}, {QStringLiteral("divide"), QStringLiteral("÷")},
        {QStringLiteral("le"), QStringLiteral("≤")},    {QStringLiteral("ge"), QStringLiteral("≥")},
        {QStringLiteral("deg"), QStringLiteral("°")},   {QStringLiteral("middot"), QStringLiteral("·")},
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
            // "&#x3C;" arrives as "#x3C", so the digits start at index 2 and are read in base 16;
            // "&#60;" arrives as "#60" and is read from index 1 in base 10. Both give 60, the "<".
            const uint code =
                name.at(1).toLower() == u'x' ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Seven decimal digits can go past the last code point, 0x10FFFF, and surrogate halves
            // are no characters on their own. Both kinds, and zero, keep their source text.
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

// The first closing tag ends a formula, so formulas do not nest. The list must not be null; one
// that already has entries is continued.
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
        // The number is the list's size before the append below, and so the index the formula is
        // about to get. Turning these two steps round would make every placeholder point one entry
        // too far.
        out += QStringLiteral("<img src=\"%1%2\">").arg(QLatin1String(formulaScheme)).arg(formulas->size());
        formulas->append(decodeEntities(m.captured(1)).trimmed());
        last = m.capturedEnd();
    }
    // A match is never empty, so "last" is still 0 only when nothing was found, and the input can
    // go back uncopied.
    if (last == 0)
        return html;
    out += QStringView(html).mid(last);
    return out;
}

// Nothing is put where a tag was, so "a<br>b" gives "ab". A "<" with no ">" after it stays as
// text.
QString stripTags(const QString &html)
{
    static const QRegularExpression re(QStringLiteral("<[^>]*>"));
    QString out = html;
    out.remove(re);
    return out;
}

namespace {

// Reads a declaration list ("name: value; ...") the way a browser's parser does, and says
// where it cannot: a name that is not one, a missing colon or value, brackets and quotes
// that do not close, braces, and comments left open. After a fault it goes on at the next
// semicolon, so that every fault is told.
class DeclarationReader
{
public:
    // Only a reference is kept, so the string has to outlive the reader.
    explicit DeclarationReader(const QString &css) : _css(css) {}

    QStringList errors()
    {
        // Each round either consumes a semicolon or hands declaration() a character that is
        // neither blank nor a semicolon. From there declaration() moves on to the next separator
        // or the end, so the loop always advances. For "color red; width: 1px" it reports column
        // 7, the "r" found where a colon was due, and then reads the width normally.
        while (skipBlank()) {
            if (peek() == u';') {
                ++_at;
                continue;
            }
            declaration();
        }
        return _errors;
    }

private:
    // The null character returned at the end equals neither ":" nor ";", so callers can compare
    // without checking the bounds first.
    QChar peek() const { return _at < _css.size() ? _css.at(_at) : QChar(); }

    void fail(qsizetype at, const QString &message)
    {
        // The message goes in last, so a "%" that it quotes from the CSS is not taken for a place
        // marker.
        _errors.append(QStringLiteral("column %1: %2").arg(at + 1).arg(message));
    }

    static QString shown(QChar c) { return QStringLiteral("\"%1\"").arg(c); }

    // Past white space and comments; false at the end.
    bool skipBlank()
    {
        while (_at < _css.size()) {
            if (_css.at(_at).isSpace()) {
                ++_at;
            } else if (_css.mid(_at, 2) == QLatin1String("/*")) {
                const qsizetype end = _css.indexOf(QLatin1String("*/"), _at + 2);
                if (end < 0) {
                    fail(_at, QStringLiteral("comment not closed"));
                    _at = _css.size();
                    return false;
                }
                _at = end + 2;
            } else {
                return true;
            }
        }
        return false;
    }

    static bool startsName(QChar c) { return c.isLetter() || c == u'_' || c.unicode() > 0x7f; }
    static bool inName(QChar c) { return startsName(c) || c.isDigit() || c == u'-'; }

    // Returns an empty string and leaves _at alone when no name starts here, so the caller can
    // report the exact spot.
    QString name()
    {
        const qsizetype start = _at;
        qsizetype at = _at;
        if (at < _css.size() && _css.at(at) == u'-')
            ++at;
        if (at < _css.size() && _css.at(at) == u'-')
            ++at; // a custom property
        // One hyphen must be followed by a character that can start a name; after two, whatever
        // follows is accepted. So "-1" is refused and "--1" is taken.
        if (at >= _css.size() || !(startsName(_css.at(at)) || (at - start == 2)))
            return QString();
        while (at < _css.size() && inName(_css.at(at)))
            ++at;
        _at = at;
        return _css.mid(start, at - start);
    }

    // To the semicolon that ends the declaration, past brackets and strings.
    void recover()
    {
        // Holds the closing brackets still awaited, counted from the fault on. One opened before
        // the fault is not in it, so its closing bracket is passed over like any other character.
        QList<QChar> open;
        while (_at < _css.size()) {
            const QChar c = _css.at(_at);
            if (c == u'"' || c == u'\'') {
                const qsizetype end = _css.indexOf(c, _at + 1);
                _at = end < 0 ? _css.size() : end + 1;
                continue;
            }
            if (c == u'(' || c == u'[')
                open.append(c == u'(' ? u')' : u']');
            else if (!open.isEmpty() && c == open.last())
                open.removeLast();
            else if (c == u';' && open.isEmpty())
                return;
            ++_at;
        }
    }

    // Expects _at on the first character of a declaration, and leaves the ending semicolon for
    // errors() to consume.
    void declaration()
    {
        const qsizetype start = _at;
        const QString property = name();
        if (property.isEmpty()) {
            fail(start, QStringLiteral("expected a property name, found %1").arg(shown(peek())));
            recover();
            return;
        }
        skipBlank();
        if (peek() != u':') {
            fail(_at,
                 _at < _css.size()
                     ? QStringLiteral("expected \":\" after \"%1\", found %2").arg(property, shown(peek()))
                     : QStringLiteral("expected \":\" after \"%1\"").arg(property));
            recover();
            return;
        }
        ++_at;
        value(property);
    }

    // Reads up to a semicolon outside brackets, so the one in "url(a;b)" belongs to the value.
    // Strings and brackets count as content, blanks and comments do not: "color: ;" is reported at
    // column 8.
    void value(const QString &property)
    {
        QList<QPair<QChar, qsizetype>> open; // closing bracket, where it was opened
        bool seen = false;
        while (_at < _css.size()) {
            const QChar c = _css.at(_at);
            if (c == u'"' || c == u'\'') {
                qsizetype at = _at + 1;
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. The step of two can land past the end, which is why the check below
                // uses ">=". A line break ends the search as an unclosed string.
                while (at < _css.size() && _css.at(at) != c && _css.at(at) != u'\n')
                    at += _css.at(at) == u'\\' ? 2 : 1;
                if (at >= _css.size() || _css.at(at) != c) {
                    fail(_at, QStringLiteral("string not closed"));
                    _at = _css.size();
                    return;
                }
                _at = at + 1;
                seen = true;
                continue;
            }
            if (c == u';' && open.isEmpty())
                break;
            if (c == u'{' || c == u'}') {
                fail(_at, QStringLiteral("unexpected %1").arg(shown(c)));
                // Stepping over the brace first makes recover() start behind the fault already
                // reported.
                ++_at;
                recover();
                return;
            }
            if (c == u'(' || c == u'[') {
                open.append({c == u'(' ? u')' : u']', _at});
            } else if (c == u')' || c == u']') {
                if (open.isEmpty() || open.last().first != c) {
                    fail(_at, QStringLiteral("unexpected %1").arg(shown(c)));
                    ++_at;
                    recover();
                    return;
                }
                open.removeLast();
            } else if (c == u'/' && _css.mid(_at, 2) == QLatin1String("/*")) {
                if (!skipBlank())
                    return;
                continue;
            }
            if (!c.isSpace())
                seen = true;
            ++_at;
        }
        // With a bracket open the loop above runs to the end, since semicolons no longer stop it.
        // Only the innermost open bracket is reported, at the place where it was opened.
        if (!open.isEmpty())
            fail(open.last().second, QStringLiteral("%1 not closed").arg(shown(_css.at(open.last().second))));
        else if (!seen)
            fail(_at, QStringLiteral("expected a value for \"%1\"").arg(property));
    }

    const QString &_css;
    qsizetype _at = 0;
    QStringList _errors;
};

} // namespace

QStringList cssErrors(const QString &declarations)
{
    return DeclarationReader(declarations).errors();
}

// Works on the opening tags that have attributes, and copies everything except the faulty values
// unchanged. The faults carry the decoded CSS, so the columns in their messages count in that text
// and not in the markup.
QString dropFaultyStyles(const QString &html, QList<CssFault> *faults)
{
    if (!html.contains(QLatin1String("style"), Qt::CaseInsensitive))
        return html;
    static const QRegularExpression tagRe(QStringLiteral("<[a-zA-Z][a-zA-Z0-9]*(\\s[^>]*)>"));
    // The look-behind wants white space before the name, which keeps "data-style" from matching.
    // The three groups are the double-quoted, single-quoted and unquoted forms of the value.
    static const QRegularExpression styleRe(
        QStringLiteral("(?<=\\s)style\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto tags = tagRe.globalMatch(html); tags.hasNext();) {
        const auto tag = tags.next();
        const QString attributes = tag.captured(1);
        for (auto styles = styleRe.globalMatch(attributes); styles.hasNext();) {
            const auto style = styles.next();
            // Asks whether a group took part and not whether it has text, so an empty quoted value
            // is not mistaken for the unquoted form.
            const int which = style.hasCaptured(1) ? 1 : style.hasCaptured(2) ? 2 : 3;
            const QString css = decodeEntities(style.captured(which));
            const QStringList messages = cssErrors(css);
            if (messages.isEmpty())
                continue;
            if (faults)
                faults->append({css, messages});
            // The value, with its quotes, becomes an empty one.
            const qsizetype quotes = which == 3 ? 0 : 1;
            // The style match counts from the start of the attributes, so their offset in the
            // markup is added. In "<p style='}'>" that is 2 + 8 - 1 = 9, the opening quote; the
            // value and both quotes end at 12, and the tag becomes <p style="">.
            const qsizetype at = tag.capturedStart(1) + style.capturedStart(which) - quotes;
            out += QStringView(html).mid(last, at - last);
            out += QLatin1String("\"\"");
            last = at + style.capturedLength(which) + 2 * quotes;
        }
    }
    if (last == 0)
        return html;
    out += QStringView(html).mid(last);
    return out;
}

namespace {

// Expects a lower-case name, as takeTag() passes it.
bool isVoid(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),     QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),    QStringLiteral("img"),    QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),  QStringLiteral("source"), QStringLiteral("track"),
        QStringLiteral("wbr"),   QStringLiteral("image"),
    };
    return names.contains(name);
}

// A picture counts even without text. Formula placeholders are pictures too, so a piece holding
// just a formula is kept.
bool showsSomething(const QString &html)
{
    if (html.contains(QLatin1String("<img"), Qt::CaseInsensitive))
        return true;
    return !decodeEntities(stripTags(html)).trimmed().isEmpty();
}

// Walks the tags of a fragment once, cutting it before and after each outermost table.
class TableSplitter
{
public:
    explicit TableSplitter(const QString &html) : _html(html) {}

    QList<Segment> run()
    {
        // Comments are matched as a whole, so a table tag inside one is never counted.
        static const QRegularExpression tagRe(
            QStringLiteral("<!--.*?-->|<(/?)([a-zA-Z][a-zA-Z0-9]*)\\b[^>]*?(/?)>"),
            QRegularExpression::DotMatchesEverythingOption);
        auto it = tagRe.globalMatch(_html);
        while (it.hasNext()) {
            const auto m = it.next();
            if (!m.captured(2).isEmpty()) // else a comment
                takeTag(m);
        }
        finish();
        return _out;
    }

private:
    struct Open
    {
        QString name;
        QString tag;
    };

    void takeTag(const QRegularExpressionMatch &m)
    {
        const QString name = m.captured(2).toLower();
        const bool isClose = !m.captured(1).isEmpty();
        if (name == u"table") {
            if (!isClose)
                tableOpened(m);
            else
                tableClosed(m);
            return;
        }
        // Because tags inside a table are not tracked, _open still describes the surroundings of
        // the table when it closes.
        if (_tableDepth > 0 || isVoid(name) || !m.captured(3).isEmpty())
            return; // inside a table the renderer keeps the nesting; void elements nest nothing
        if (isClose)
            closeElement(name);
        else
            _open.append({name, m.captured(0)});
    }

    // The text before an outermost table becomes a segment of its own, closed where it stops.
    void tableOpened(const QRegularExpressionMatch &m)
    {
        // An inner table only raises the depth; its markup is copied along with the outermost one.
        if (_tableDepth++ > 0)
            return;
        _current += QStringView(_html).mid(_last, m.capturedStart() - _last);
        push(_current + closing(_open), false);
        // Elements around the table are opened again with their original tags, attributes
        // included. "<b>x<table>..</table>y</b>" becomes "<b>x</b>", "<b><table>..</table></b>"
        // and "<b>y</b>".
        _current = opening(_open);
        _last = m.capturedStart();
        _openAtTable = _open;
    }

    void tableClosed(const QRegularExpressionMatch &m)
    {
        // A closing tag with no table open is ignored, so the depth cannot fall below zero.
        if (_tableDepth == 0 || --_tableDepth > 0)
            return;
        _current += QStringView(_html).mid(_last, m.capturedEnd() - _last);
        push(_current + closing(_openAtTable), true);
        _current = opening(_open);
        _last = m.capturedEnd();
    }

    // A closing tag closes the innermost element of its name and whatever is open inside it.
    void closeElement(const QString &name)
    {
        // In "<b><i>x</b>" the closing tag drops both entries. A closing tag that matches no open
        // element leaves the stack as it was.
        for (qsizetype i = _open.size() - 1; i >= 0; --i) {
            if (_open[i].name == name) {
                _open.resize(i);
                return;
            }
        }
    }

    void finish()
    {
        _current += QStringView(_html).mid(_last);
        if (_tableDepth > 0) // a table that is never closed runs to the end of the fragment
            push(_current + QStringLiteral("</table>") + closing(_openAtTable), true);
        else
            push(_current, false);
    }

    // Goes from the innermost element outwards: a stack of b and i gives "</i></b>".
    static QString closing(const QList<Open> &stack)
    {
        QString s;
        for (qsizetype i = stack.size() - 1; i >= 0; --i)
            s += QStringLiteral("</%1>").arg(stack[i].name);
        return s;
    }
    static QString opening(const QList<Open> &stack)
    {
        QString s;
        for (const Open &o : stack)
            s += o.tag;
        return s;
    }
    // Tables are kept even when they have nothing to show; text pieces have to show something,
    // which drops the empty ones between two adjacent tables.
    void push(const QString &segmentHtml, bool table)
    {
        if (table || showsSomething(segmentHtml))
            _out.append({segmentHtml, table});
    }

    const QString &_html;
    QList<Open> _open;        // elements open outside tables, outermost first
    QList<Open> _openAtTable; // those open where the current table began
    QList<Segment> _out;
    // The piece being built: reopened tags first, then the markup copied so far.
    QString _current;
    int _tableDepth = 0;
    // Offset in _html up to which the markup has been copied into a piece.
    qsizetype _last = 0;
};

} // namespace

// Markup without a table comes back as one unchanged segment, or as an empty list when it would
// show nothing.
QList<Segment> splitTables(const QString &html)
{
    return TableSplitter(html).run();
}

} // namespace HtmlFragment
