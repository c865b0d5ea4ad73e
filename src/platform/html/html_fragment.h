#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The text work done on a fragment before the HTML renderer sees it.
namespace HtmlFragment {

// The scheme of the placeholders that stand for formulas in the markup handed on.
inline constexpr auto formulaScheme = "kalvo-tex:";

// Takes every <tex>...</tex> out of the markup, putting a placeholder picture
// <img src="kalvo-tex:N"> in its place; the sources (entities decoded) go to `formulas`.
QString extractFormulas(const QString &html, QStringList *formulas);

// Decodes character references (&lt; &#60; &#x3C; ...) in text taken from markup.
QString decodeEntities(const QString &text);

struct Segment
{
    QString html;
    bool table = false;
};

// Cuts the markup at its outermost tables, so that each table can be drawn in a box of its
// own. Elements open around a table are closed before it and opened again inside and after
// it, so every piece is well formed on its own. A piece that would show nothing is left out.
QList<Segment> splitTables(const QString &html);

// The markup without its tags, as measured for the option layout.
QString stripTags(const QString &html);

// What is wrong with a declaration list such as a "style" attribute holds, one message for
// each fault; none when it can be parsed.
QStringList cssErrors(const QString &declarations);

// A "style" attribute whose CSS cannot be parsed, and why.
struct CssFault
{
    QString css;
    QStringList messages;
};

// The markup with the CSS of every "style" attribute that cannot be parsed replaced by
// none, so that its element is drawn without it; the attributes dropped go to `faults`.
QString dropFaultyStyles(const QString &html, QList<CssFault> *faults = nullptr);

} // namespace HtmlFragment
