#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <optional>

class LessonPageNewState;
class LessonPlayer;

// The video surface's own state: the gestures on the picture (a tap shows or hides the
// controls, a double tap plays or pauses, holding plays at double speed, a sideways drag seeks
// inside the video), the "playOrPause" events of the bus, and the dimming while the lesson
// slider is dragged. It drives the page's player.
class NewVideoItemState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LessonPageNewState *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool isLongPress READ isLongPress NOTIFY changed)
    Q_PROPERTY(bool isSliderDragging READ isSliderDragging NOTIFY changed)
    Q_PROPERTY(bool showSeekPreview READ showSeekPreview NOTIFY changed)
    Q_PROPERTY(int dragSeconds READ dragSeconds NOTIFY changed)
    Q_PROPERTY(double previewFraction READ previewFraction NOTIFY changed)
    Q_PROPERTY(QString previewTime READ previewTime NOTIFY changed)
    Q_PROPERTY(QString previewTotal READ previewTotal NOTIFY changed)
public:
    // A sideways drag of this many logical pixels moves by the whole video.
    static constexpr double pixelsPerDuration = 1000.0;

    explicit NewVideoItemState(QObject *parent = nullptr);

    LessonPageNewState *page() const { return _page; }
    void setPage(LessonPageNewState *page);

    bool isLongPress() const { return _isLongPress; }
    bool isSliderDragging() const { return _isSliderDragging; }
    bool showSeekPreview() const { return _showSeekPreview; }
    int dragSeconds() const { return _dragSeconds; }
    double previewFraction() const;
    QString previewTime() const;
    QString previewTotal() const;

    // The sideways seek's step for a pointer `dx` pixels right of where the drag started on a
    // video of `durationS` whole seconds at `positionS`: nothing when it leaves the video.
    static std::optional<int> seekOffset(double dx, qint64 durationS, qint64 positionS);

    // The gestures of the picture.
    Q_INVOKABLE void tapped();
    Q_INVOKABLE void doubleTapped() { togglePlayPause(); }
    Q_INVOKABLE void longPressed();
    Q_INVOKABLE void longPressReleased();
    Q_INVOKABLE void horizontalDragUpdated(double x);
    Q_INVOKABLE void horizontalDragEnded();
    // The lesson slider's drag began (true) or ended (false).
    Q_INVOKABLE void sliderDragging(bool dragging);
    Q_INVOKABLE void togglePlayPause();

Q_SIGNALS:
    void pageChanged();
    void changed();
    // Play or pause was toggled: the burst icon shows from its start.
    void burst();

private:
    LessonPlayer *player() const;

    QPointer<LessonPageNewState> _page;
    bool _isLongPress = false;
    bool _isSliderDragging = false;
    bool _showSeekPreview = false;
    std::optional<double> _dragStartX;
    int _dragSeconds = 0;
    qint64 _dragPositionMs = 0;
};
