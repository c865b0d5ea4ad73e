#pragma once

// What a laid-out fragment is made of, shared by the steps that build it and the view
// that shows it. Not for use outside the HTML view.

#include "platform/html/html_layout.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class QPainter;

namespace html_layout_detail {

class HtmlObjectHandler;

constexpr int indexProperty = 0x100000 + 1; // QTextFormat::UserProperty + 1
constexpr int FormulaObject = HtmlLayout::FormulaObject;
constexpr int PictureObject = HtmlLayout::PictureObject;
// MathJax's fonts have an x-height of 0.442 em; the math is scaled so that its x-height
// matches that of the text around it, as MathJax does in a browser.
constexpr qreal mathXHeight = 0.442;

struct Formula
{
    QString tex;
    QString key;
    TexPicture picture;
    bool ready = false;
    qreal padTop = 0;
    QSizeF size;          // padded box handed to the text layout
    mutable QRectF drawn; // where its picture was last drawn, for tests and tools
    // Closing punctuation right after the formula, drawn as part of it so that a line is
    // never broken between the two.
    QString trailing;
    QFont trailingFont;
    QColor trailingColor;
    QList<QGlyphRun> trailingGlyphs; // laid out after a Han character, as in the text
    QPointF trailingOrigin;          // layout origin from the formula's right end on its baseline
    qreal trailingWidth = 0;
    int segment = 0;
    int position = 0;
};

struct Picture
{
    QString url;
    QSizeF requested; // width and height attributes (0: not given)
    PictureLoader::State state = PictureLoader::State::Loading;
    QImage image;
    QSizeF size;
    int segment = 0;
    int position = 0;
};

using Tile = HtmlLayout::Tile;
using Tiles = std::vector<Tile>;

struct Segment
{
    std::unique_ptr<QTextDocument> doc;
    bool table = false;
    bool visible = true;
    qreal y = 0;
    qreal width = 0;        // box width in the column
    qreal contentWidth = 0; // laid-out width (a table may be wider than its box)
    qreal height = 0;
    qreal naturalWidth = 0;
    int lines = 0;
    Tiles tiles; // the segment painted, at the device pixel ratio, top to bottom
};

} // namespace html_layout_detail

using html_layout_detail::Formula;
using html_layout_detail::Picture;
using html_layout_detail::Segment;

// One laid-out and painted fragment. Made on a layout thread (or the UI thread, when a C++
// read cannot wait), then only read on the UI thread, where views of the same fragment
// with the same parameters may share it.
struct HtmlLayout::Result
{
    Params params;
    std::unique_ptr<html_layout_detail::HtmlObjectHandler> handler;
    std::vector<std::unique_ptr<Segment>> segments;
    std::vector<Formula> formulas;
    std::vector<Picture> pictures;
    QSet<QString> pendingFormulas;
    QSet<QString> pictureUrls;
    bool truncated = false;
    int lineCount = 0;
    qreal implicitWidth = 0;
    qreal height = 0;
    QVariantList segmentInfos;
    qsizetype bytes = 0; // of the pictures it holds

    ~Result();

    bool loadingPictures() const
    {
        for (const auto &p : pictures)
            if (!p.url.isEmpty() && p.state == PictureLoader::State::Loading)
                return true;
        return false;
    }
    bool complete() const { return pendingFormulas.isEmpty() && !loadingPictures(); }

    // Hands the documents to another thread; called on the thread that has them.
    void moveToThread(QThread *thread);
};

namespace html_layout_detail {

using Result = HtmlLayout::Result;
using Params = HtmlLayout::Params;

// Lays out and paints a fragment for `params`; null when cancelled on the way. Bands of
// `earlier` (the tiles of each segment of a result before) that come out the same are shared.
std::shared_ptr<Result> compute(const Params &params, const std::atomic_bool *cancel,
                                const std::vector<Tiles> &earlier = {});
// Draws a segment's document with `painter` (segment coordinates).
void drawSegment(const Result &r, const Segment &s, QPainter *painter);
// The boxes of the formulas and pictures in column coordinates, in document order.
QList<HtmlLayout::ObjectBox> formulaBoxesOf(const Result &r);
QList<HtmlLayout::ObjectBox> pictureBoxesOf(const Result &r);

} // namespace html_layout_detail
