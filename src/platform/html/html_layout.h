#pragma once

#include "platform/html/picture_loader.h"
#include "platform/html/tex_renderer.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QRectF>
#include <QSet>
#include <QVariant>
#include <atomic>
#include <memory>
#include <vector>

class QPainter;
class QTextDocument;

// Lays out one HTML fragment of the service (stem, option, answer, chat message) for the
// question view: formulas between <tex> and </tex> drawn inline on the text's baseline,
// pictures fetched over http(s), tables in boxes of their own that may scroll sideways,
// and a limit of lines ending in an ellipsis. The fragment is cut into segments at its
// tables; each segment is one QTextDocument, painted once into a picture of its own.
//
// The UI thread never lays out: whenever a parameter changes or a formula or picture
// arrives, the fragment is laid out and painted again on a layout thread, and the result
// replaces the one shown (layoutChanged). Text appended to the fragment (a streamed answer)
// lets a running layout finish and be shown before the longer text is laid out. A result
// that another view of the same fragment with the same parameters made recently is taken
// at once. The properties that QML reads
// give the result shown; the C++ reads below (height(), ready(), ...) finish an outstanding
// layout first, on the calling thread, for tests and tools.
class HtmlLayout : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY inputChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputChanged)
    // Text size in pixels; absent (undefined, or not a positive number) means defaultFontSize.
    Q_PROPERTY(QVariant fontSize READ fontSize WRITE setFontSize NOTIFY inputChanged)
    Q_PROPERTY(qreal defaultFontSize READ defaultFontSize WRITE setDefaultFontSize NOTIFY inputChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY inputChanged)
    Q_PROPERTY(int textAlign READ textAlign WRITE setTextAlign NOTIFY inputChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY inputChanged)
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY inputChanged)
    // Width to lay out in; 0 or less, or infinite, lays out at the fragment's natural width.
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputChanged)
    Q_PROPERTY(qreal minTableWidth READ minTableWidth WRITE setMinTableWidth NOTIFY inputChanged)
    // Width of the rules around table cells.
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY inputChanged)
    Q_PROPERTY(qreal brokenIconSize READ brokenIconSize WRITE setBrokenIconSize NOTIFY inputChanged)
    Q_PROPERTY(qreal progressSize READ progressSize WRITE setProgressSize NOTIFY inputChanged)
    Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY inputChanged)

    // The result shown; none of these lays out. Until there is one, the height is an
    // estimate from the text, so that a list makes about as many views as it will show.
    Q_PROPERTY(qreal implicitWidth READ shownImplicitWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal height READ shownHeight NOTIFY layoutChanged)
    Q_PROPERTY(int lineCount READ shownLineCount NOTIFY layoutChanged)
    Q_PROPERTY(bool truncated READ shownTruncated NOTIFY layoutChanged)
    // [{table, visible, y, width, height, contentWidth, loading: [{x, y, width, height, url}]}]
    Q_PROPERTY(QVariantList segments READ shownSegments NOTIFY layoutChanged)
    Q_PROPERTY(int segmentCount READ shownSegmentCount NOTIFY layoutChanged)
    // More than one segment, or a table: not drawn by a single item.
    Q_PROPERTY(bool pieced READ shownPieced NOTIFY layoutChanged)
    // Some picture of the result shown is still loading.
    Q_PROPERTY(bool loadingPictures READ shownLoadingPictures NOTIFY layoutChanged)
    // The result shown is that of the current parameters, and nothing in it is still loading.
    Q_PROPERTY(bool ready READ settled NOTIFY readyChanged)
    Q_PROPERTY(int progressRevision READ progressRevision NOTIFY progressChanged)

public:
    enum ObjectType { FormulaObject = 0x1000 + 1, PictureObject = 0x1000 + 2 }; // QTextFormat::UserObject + n

    explicit HtmlLayout(QObject *parent = nullptr);
    ~HtmlLayout() override;

    void classBegin() override;
    void componentComplete() override;

    QString html() const { return _input.html; }
    void setHtml(const QString &html);
    QColor color() const { return _input.color; }
    void setColor(const QColor &color);
    QVariant fontSize() const { return _fontSize; }
    void setFontSize(const QVariant &size);
    qreal defaultFontSize() const { return _defaultFontSize; }
    void setDefaultFontSize(qreal size);
    QString fontFamily() const { return _input.family; }
    void setFontFamily(const QString &family);
    int textAlign() const { return _input.align; }
    void setTextAlign(int align);
    qreal lineHeight() const { return _input.lineHeight; }
    void setLineHeight(qreal factor);
    int maxLines() const { return _input.maxLines; }
    void setMaxLines(int lines);
    qreal availableWidth() const { return _input.availableWidth; }
    void setAvailableWidth(qreal width);
    qreal minTableWidth() const { return _input.minTableWidth; }
    void setMinTableWidth(qreal width);
    qreal borderWidth() const { return _input.borderWidth; }
    void setBorderWidth(qreal width);
    qreal brokenIconSize() const { return _input.brokenIconSize; }
    void setBrokenIconSize(qreal size);
    qreal progressSize() const { return _input.progressSize; }
    void setProgressSize(qreal size);
    qreal devicePixelRatio() const { return _input.dpr; }
    void setDevicePixelRatio(qreal ratio);

    // Laid out for the current parameters (on this thread when the layout thread has not
    // delivered yet).
    qreal implicitWidth();
    qreal height();
    int lineCount();
    bool truncated();
    QVariantList segments();
    bool ready();
    int segmentCount();
    QRectF segmentRect(int segment); // y and height in the column, width as laid out
    QTextDocument *segmentDocument(int segment);
    // Draws a segment's document with `painter` (segment coordinates).
    void paintSegment(int segment, QPainter *painter);

    // The result shown.
    qreal shownImplicitWidth() const;
    qreal shownHeight() const;
    int shownLineCount() const;
    bool shownTruncated() const;
    QVariantList shownSegments() const;
    int shownSegmentCount() const;
    bool shownPieced() const;
    bool shownLoadingPictures() const;
    bool settled() const;
    // The height guessed from the text and the width, before any layout.
    qreal estimatedHeight() const;
    Q_INVOKABLE bool segmentIsTable(int segment) const;
    // A band of a segment's picture. A text that grows at its end changes only its last
    // bands: the others are taken over from the result before, pixel for pixel the same, so
    // that the view uploads only what changed.
    struct Tile
    {
        static constexpr int rowsPerTile = 256; // device pixels
        QImage image;  // the band with a row of its neighbours above and below, where there are any
        int top = 0;   // first row of the segment's picture it shows
        int rows = 0;  // rows it shows
        int above = 0; // rows of the neighbour above held in the image

        bool operator==(const Tile &o) const
        {
            return top == o.top && rows == o.rows && above == o.above &&
                   image.devicePixelRatio() == o.image.devicePixelRatio() && image == o.image;
        }
    };
    // The segment painted at the device pixel ratio, in bands from the top (none when it
    // draws nothing), and the bands put together, for tests and tools.
    const std::vector<Tile> &segmentTiles(int segment) const;
    QImage segmentImage(int segment) const;
    int progressRevision() const { return _progressRevision; }

    // The text size the fragment is drawn in (fontSize when given, else defaultFontSize).
    qreal textPixelSize() const;

    // What a tap at `point` (segment coordinates) of the result shown reaches: a link's
    // address, a picture's URL.
    Q_INVOKABLE QString linkAt(int segment, QPointF point) const;
    Q_INVOKABLE QString pictureAt(int segment, QPointF point) const;
    // Fraction of a loading picture's bytes received, or -1 when the total is unknown.
    Q_INVOKABLE qreal progress(const QString &url) const;

    // For tests and tools: the drawn text (objects as U+FFFC), and the boxes of the
    // formulas and pictures in column coordinates, in document order.
    QString plainText();
    struct ObjectBox
    {
        QRectF rect;    // the drawn box (a formula without its padding)
        qreal baseline; // y of the text baseline of its line
        QString source; // the TeX or the picture's URL
        QString state;  // formula: "ok", "pending"; picture: "none", "loading", "loaded", "failed"
        int segment;
        qreal drawnBaseline; // formula: baseline of the picture where it was last drawn
    };
    QList<ObjectBox> formulaBoxes();
    QList<ObjectBox> pictureBoxes();
    // Baseline of the line holding document position `position` of a segment.
    qreal baselineAt(int segment, int position);

    // Results kept for views made again (a list scrolled back): forgotten here, and in
    // any case once their pictures are no longer those of the picture loader.
    static void clearCache();
    // Layouts waiting for or running on the layout threads.
    static int jobsInFlight();
    // Every layout there is shows its final result (for the benchmark and tools).
    static bool allSettled();

    // What a layout depends on, taken from the view when the layout starts.
    struct Params
    {
        QString html;
        QColor color = Qt::black;
        qreal textPx = 22;          // these two from fontSize, when the layout starts
        bool mathSizeFixed = false; // a size was given: formulas take it instead of following the text
        QString family;
        int align = Qt::AlignLeft;
        qreal lineHeight = 1.6;
        int maxLines = 140;
        qreal availableWidth = 0;
        qreal minTableWidth = 300;
        qreal borderWidth = 1;
        qreal brokenIconSize = 24;
        qreal progressSize = 36;
        qreal dpr = 1;

        QString key() const;
    };
    struct Result;

Q_SIGNALS:
    void inputChanged();
    void layoutChanged();
    void readyChanged();
    void progressChanged();

private:
    friend class HtmlLayoutHub;

    // What made a layout out of date: a parameter (or another text), more text at the end of
    // the text, or a formula or picture that arrived.
    enum class Change { Input, Append, Arrival };

    Params params() const;
    bool upToDate() const;
    void invalidate(Change change = Change::Arrival);
    void takeInput(Change change);
    void keepStreamed();
    void schedule();
    std::shared_ptr<const Result> cachedResult() const;
    void startJob();
    void ensureLayout();
    void adopt(std::shared_ptr<const Result> result, quint64 generation, bool fromCache);
    void deliver(std::shared_ptr<const Result> result, quint64 generation);
    void onPictureChanged(const QString &url);
    void onFormulaReady(const QString &key);
    void watchFormulas(bool on);

    Params _input; // the properties as set
    QVariant _fontSize;
    qreal _defaultFontSize = 22;

    bool _complete = true;
    bool _kickPosted = false;
    int _progressRevision = 0;
    quint64 _id = 0;
    quint64 _generation = 1;       // of the parameters and of what has arrived since
    quint64 _resultGeneration = 0; // of the result shown
    quint64 _jobGeneration = 0;    // of the layout running on a layout thread
    // A text that grows at its end (a streamed answer) is laid out at the pace of the layout
    // threads: a running layout is finished and shown, then the text as it is by then is
    // laid out. Results since _inputGeneration differ only in how much of the text they
    // hold. The texts on the way are not kept for views made again, only the last one.
    quint64 _inputGeneration = 1; // of the last change other than text appended
    bool _appended = false;       // text was appended since then
    std::shared_ptr<std::atomic_bool> _jobCancel;
    std::shared_ptr<const Result> _result;
    QSet<QString> _waitingFormulas; // of the result shown, not yet converted
    QMetaObject::Connection _formulaConnection;
    mutable qreal _estimate = 0;
    mutable quint64 _estimateGeneration = 0;
};
