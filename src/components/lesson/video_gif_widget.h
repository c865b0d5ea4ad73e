#pragma once

#include "components/lesson/frame_sequence_item.h"

#include <QHash>

// The title icon over a playing video: "assets/images/gif/" + name + i + ".png" for i = 1 to
// 45 over 1800 ms, then the last frame for 10 s, then again from the first. A new name starts
// its sequence from the first frame. 216 x 90 design units.
class VideoGifWidget : public FrameSequenceItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
public:
    static constexpr int frameCount = 45;
    static constexpr int cycleMs = 1800;
    static constexpr int pauseMs = 10000;
    // Frames preloaded together, with 1 ms between batches.
    static constexpr int preloadBatchSize = 10;

    static QStringList framePaths(const QString &name);
    // Empties the class-wide list of frame paths, for every name.
    static void clearCache();
    static bool isCached(const QString &name) { return _frameCache.contains(name); }

    explicit VideoGifWidget(QQuickItem *parent = nullptr);
    ~VideoGifWidget() override;

    QString name() const { return _name; }
    void setName(const QString &name);
    // Waiting on the last frame before the next run.
    bool isPausing() const;

Q_SIGNALS:
    void nameChanged();

protected:
    void componentComplete() override;
    void cycleCompleted() override;
    void preloadAfterFrame() override { _preloadImages(); }

private:
    void _loadFrames(const QString &name);
    void _initAnimation();
    void _preloadImages() { preloadImages(_name, preloadBatchSize); }

    static QHash<QString, QStringList> _frameCache;
    QString _name;
    bool _started = false;
    TimerSlot _pause;
};
