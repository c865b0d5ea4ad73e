#pragma once

#include "picture_loader.h"
#include "tex_renderer.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QRectF>
#include <QSet>
#include <QVariant>
#include <memory>
#include <vector>

class QPainter;
class QTextDocument;
class HtmlObjectHandler;

// Lays out one HTML fragment of the service (stem, option, answer, chat message) for the
// question view: formulas between <tex> and </tex> drawn inline on the text's baseline,
// pictures fetched over http(s), tables in boxes of their own that may scroll sideways,
// and a limit of lines ending in an ellipsis. The fragment is cut into segments at its
// tables; each segment is one QTextDocument. Everything is laid out again whenever a
// parameter changes or a formula or picture arrives; reading a result lays out first.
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

    Q_PROPERTY(qreal implicitWidth READ implicitWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal height READ height NOTIFY layoutChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY layoutChanged)
    Q_PROPERTY(bool truncated READ truncated NOTIFY layoutChanged)
    // [{table, y, width, height, contentWidth, loading: [{x, y, width, height, url}]}]
    Q_PROPERTY(QVariantList segments READ segments NOTIFY layoutChanged)
    Q_PROPERTY(int segmentCount READ segmentCount NOTIFY layoutChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY layoutChanged)
    Q_PROPERTY(int progressRevision READ progressRevision NOTIFY progressChanged)

public:
    enum ObjectType { FormulaObject = 0x1000 + 1, PictureObject = 0x1000 + 2 }; // QTextFormat::UserObject + n

    explicit HtmlLayout(QObject *parent = nullptr);
    ~HtmlLayout() override;

    void classBegin() override;
    void componentComplete() override;

    QString html() const { return _html; }
    void setHtml(const QString &html);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    QVariant fontSize() const { return _fontSize; }
    void setFontSize(const QVariant &size);
    qreal defaultFontSize() const { return _defaultFontSize; }
    void setDefaultFontSize(qreal size);
    QString fontFamily() const { return _fontFamily; }
    void setFontFamily(const QString &family);
    int textAlign() const { return _textAlign; }
    void setTextAlign(int align);
    qreal lineHeight() const { return _lineHeight; }
    void setLineHeight(qreal factor);
    int maxLines() const { return _maxLines; }
    void setMaxLines(int lines);
    qreal availableWidth() const { return _availableWidth; }
    void setAvailableWidth(qreal width);
    qreal minTableWidth() const { return _minTableWidth; }
    void setMinTableWidth(qreal width);
    qreal borderWidth() const { return _borderWidth; }
    void setBorderWidth(qreal width);
    qreal brokenIconSize() const { return _brokenIconSize; }
    void setBrokenIconSize(qreal size);
    qreal progressSize() const { return _progressSize; }
    void setProgressSize(qreal size);
    qreal devicePixelRatio() const { return _dpr; }
    void setDevicePixelRatio(qreal ratio);

    qreal implicitWidth();
    qreal height();
    int lineCount();
    bool truncated();
    QVariantList segments();
    bool ready();
    int progressRevision() const { return _progressRevision; }

    // The text size the fragment is drawn in (fontSize when given, else defaultFontSize).
    qreal textPixelSize() const;

    int segmentCount();
    Q_INVOKABLE bool segmentIsTable(int segment);
    QRectF segmentRect(int segment); // y and height in the column, width as laid out
    QTextDocument *segmentDocument(int segment);
    void paintSegment(int segment, QPainter *painter);

    // What a tap at `point` (segment coordinates) reaches: a link's address, a picture's URL.
    Q_INVOKABLE QString linkAt(int segment, QPointF point);
    Q_INVOKABLE QString pictureAt(int segment, QPointF point);
    // Fraction of a loading picture's bytes received, or -1 when the total is unknown.
    Q_INVOKABLE qreal progress(const QString &url) const;

    // For tests and tools: the drawn text (objects as U+FFFC), and the boxes of the
    // formulas and pictures in column coordinates, in document order.
    QString plainText();
    struct ObjectBox
    {
        QRectF rect;     // the drawn box (a formula without its padding)
        qreal baseline;  // y of the text baseline of its line
        QString source;  // the TeX or the picture's URL
        QString state;   // formula: "ok", "pending"; picture: "none", "loading", "loaded", "failed"
        int segment;
        qreal drawnBaseline; // formula: baseline of the picture where it was last drawn
    };
    QList<ObjectBox> formulaBoxes();
    QList<ObjectBox> pictureBoxes();
    // Baseline of the line holding document position `position` of a segment.
    qreal baselineAt(int segment, int position);

Q_SIGNALS:
    void inputChanged();
    void layoutChanged();
    void progressChanged();

private:
    friend class HtmlObjectHandler;
    struct Formula;
    struct Picture;
    struct Segment;

    void invalidate();
    void ensureLayout();
    void build();
    void buildSegment(Segment &segment, const QString &html, int index, const QStringList &formulas);
    void layoutSegments();
    int truncate(QTextDocument *doc, int budget);
    void onPictureChanged(const QString &url);
    void onFormulaReady(const QString &key);

    QString _html;
    QColor _color = Qt::black;
    QVariant _fontSize;
    qreal _defaultFontSize = 22;
    QString _fontFamily;
    int _textAlign = Qt::AlignLeft;
    qreal _lineHeight = 1.6;
    int _maxLines = 140;
    qreal _availableWidth = 0;
    qreal _minTableWidth = 300;
    qreal _borderWidth = 1;
    qreal _brokenIconSize = 24;
    qreal _progressSize = 36;
    qreal _dpr = 1;

    bool _complete = true;
    bool _dirty = true;
    bool _truncated = false;
    int _lineCount = 0;
    qreal _implicitWidth = 0;
    qreal _height = 0;
    int _progressRevision = 0;

    std::unique_ptr<HtmlObjectHandler> _handler;
    std::vector<std::unique_ptr<Segment>> _segments;
    std::vector<Formula> _formulas;
    std::vector<Picture> _pictures;
    QSet<QString> _pendingFormulas;
    QSet<QString> _pictureUrls;
};
