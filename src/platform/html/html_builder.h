/*
 * Turns an HTML fragment into painted tiles: run() splits out tables, builds a text document per
 * segment and swaps its placeholders for formula and picture objects, then lays out, truncates and
 * paints. Each object carries an index into the Result's lists, which therefore must keep their
 * order.
 */
#pragma once

#include "platform/html/html_layout_parts.h"

#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFormat>
#include <atomic>

class QTextDocument;
class QTextFrame;
class QTextTable;

namespace html_layout_detail {

// Builds, lays out and paints one fragment into a Result. Runs on any thread.
class Builder
{
public:
    Builder(Result &result, const std::atomic_bool *cancel, const std::vector<Tiles> &earlier)
        : r(result), par(result.params), _cancel(cancel), _earlier(earlier)
    {}

    // False only when cancelled; the Result is then incomplete and compute() drops it.
    bool run();

private:
    bool cancelled() const { return _cancel && _cancel->load(std::memory_order_relaxed); }
    void buildSegment(Segment &segment, const QString &html, int index, const QStringList &formulas);
    struct Placeholder
    {
        int position;
        QTextImageFormat format;
    };
    std::unique_ptr<QTextDocument> newDocument(const QString &html) const;
    static QList<Placeholder> placeholdersOf(QTextDocument *doc);
    // The formats a placeholder's object and text take, and the font of the text there.
    struct PlaceholderFormats
    {
        QTextCharFormat object;
        QTextCharFormat text;
        QFont font;
    };
    void placeFormula(QTextDocument *doc, QTextCursor &cursor, int position, const QString &tex, int index,
                      PlaceholderFormats formats);
    static void takeTrailingPunctuation(QTextDocument *doc, int position, Formula &f);
    // With ascent 10, descent 4 and half x-height 3, the box is 2 * 10 - 3 = 17 high, without top
    // padding.
    static void fitToBaseline(Formula &f, const QFont &resolved);
    void placePicture(QTextCursor &cursor, const QTextImageFormat &image, int index, QTextCharFormat format);
    void styleBlocks(QTextDocument *doc);
    static void styleTables(QTextDocument *doc, QTextFrame *frame, bool tableSegment);
    static void plainCellText(QTextDocument *doc, QTextTable *table);
    void layoutSegments();
    // Returns the lines kept, which layoutSegments() takes off the budget for later segments.
    int truncate(QTextDocument *doc, int budget);
    void paintImages();
    Tiles cut(const QImage &image, size_t segment) const;
    void describe();

    Result &r;
    const Params &par;
    const std::atomic_bool *_cancel;
    // Held by reference, so it must outlive the Builder; cut() reuses its equal bands.
    const std::vector<Tiles> &_earlier;
};

} // namespace html_layout_detail
