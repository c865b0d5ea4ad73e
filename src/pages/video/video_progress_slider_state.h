#pragma once

#include "components/lesson/timer_slot.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <functional>
#include <vector>

// The whole-lesson slider's state: its scale is the lesson (0 to the sum of the chapter
// durations), a position on it is turned into an item and an offset inside that item, and a
// position near a chapter boundary or just after an item start snaps, so that item plays from
// its start. A touch reports the choice 100 ms after it comes down, a drag when it ends.
class VideoProgressSliderState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double totalTime READ totalTime NOTIFY pointsChanged)
    Q_PROPERTY(QVariantList chapterMarks READ chapterMarks NOTIFY pointsChanged)
    Q_PROPERTY(QVariantList itemMarks READ itemMarks NOTIFY pointsChanged)
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY titlesChanged)
    Q_PROPERTY(QVariantList chapterTitles READ chapterTitles NOTIFY titlesChanged)
    Q_PROPERTY(double value READ value NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY changed)
    Q_PROPERTY(bool isMagnet READ isMagnet NOTIFY changed)
    Q_PROPERTY(bool isSnapping READ isSnapping NOTIFY changed)
    Q_PROPERTY(bool showPreview READ showPreview WRITE setShowPreview NOTIFY changed)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY changed)
    Q_PROPERTY(int carouselPage READ carouselPage NOTIFY carouselPageChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY pointsChanged)
    // The items for the preview: "name", "firstKnowledge", "type", "cover" (an http(s) address
    // or ""), "coverApart" and "titlePicture" (a picture path or "").
    Q_PROPERTY(QVariantList items READ items NOTIFY pointsChanged)
public:
    static constexpr double snapDistance = 4.0;
    static constexpr double releaseDistance = 20.0;
    static constexpr std::chrono::milliseconds touchReport{100};
    static constexpr std::chrono::milliseconds dragEndReset{500};
    static constexpr std::chrono::milliseconds snapEmphasis{300};
    // A first chapter shorter than this shows no title.
    static constexpr double firstTitleSeconds = 240;

    explicit VideoProgressSliderState(QObject *parent = nullptr);

    double totalTime() const { return _totalTime; }
    const std::vector<double> &timePoints() const { return _timePoints; }
    const std::vector<double> &coursePoints() const { return _coursePoints; }
    QVariantList chapterMarks() const;
    QVariantList itemMarks() const;
    double barWidth() const { return _barWidth; }
    void setBarWidth(double width);
    QVariantList chapterTitles() const;

    double value() const { return _isDragging ? _dragValue : _sliderValue; }
    double fraction() const { return _totalTime > 0 ? value() / _totalTime : 0; }
    double sliderValue() const { return _sliderValue; }
    bool isDragging() const { return _isDragging; }
    bool isMagnet() const { return _isMagnet; }
    double snapPoint() const { return _snapPoint; }
    int targetIndex() const { return _targetIndex; }
    double targetOffset() const { return _targetOffset; }
    bool isSnapping() const { return _isSnapping; }
    bool showPreview() const { return _showPreview; }
    void setShowPreview(bool show);
    bool controlsShown() const { return _controlsShown; }
    int carouselPage() const { return _carouselPage; }
    QString timeText() const;
    QString totalText() const;
    QVariantList items() const { return _items; }
    // Light haptic ticks given so far (the desktop has no such feedback).
    int hapticTicks() const { return _hapticTicks; }

    // A chapter's title fitted to `room`: unchanged when it fits, else cut from its end until
    // it fits with "...", or "..." alone.
    static QString fitTitle(const QString &name, double room,
                            const std::function<double(const QString &)> &width);

    // Takes the lesson from the holder (once: the lesson does not change while the slider lives).
    Q_INVOKABLE void start();
    void _findNearestSnapPoint(double x);
    void _skipToSnapPoint();

    // The pointer came down on the bar, `at` being its place in the bar's width (0 to 1).
    Q_INVOKABLE void touchDown(double at);
    // The slider's own change reports, with the value under the pointer.
    Q_INVOKABLE void changeStart();
    Q_INVOKABLE void change(double v);
    Q_INVOKABLE void changeEnd(double v);

Q_SIGNALS:
    void pointsChanged();
    void titlesChanged();
    void changed();
    void carouselPageChanged();
    // The chosen offset inside the current item, in seconds.
    void seek(double seconds);
    void dragging(bool dragging);

private:
    void followPlayback();
    void tellTitles();
    void startSnapAnimation();
    void setCarouselPage(int page);
    double textWidth(const QString &text) const;

    double _totalTime = 0;
    std::vector<double> _timePoints;
    std::vector<double> _coursePoints;
    std::vector<QString> _chapterNames;
    std::vector<int> _chapterItemCounts;
    std::vector<QString> _itemTypes;
    QVariantList _items;
    double _barWidth = 0;
    // The titles as last told to the view.
    QVariantList _toldTitles;
    bool _started = false;

    double _sliderValue = 0;
    bool _isDragging = false;
    double _dragValue = 0;
    bool _isMagnet = false;
    double _snapPoint = 0;
    int _targetIndex = 0;
    double _targetOffset = 0;
    bool _isSnapping = false;
    bool _showPreview = false;
    double _dragStartValue = 0;
    bool _dragStarted = false;
    double _valueAtChangeStart = 0;
    bool _controlsShown = false;
    int _carouselPage = 0;
    int _hapticTicks = 0;
    TimerSlot _snapEnd;
};
