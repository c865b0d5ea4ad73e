#pragma once

#include "components/lesson/frame_sequence_item.h"

#include <QHash>

// The AI teacher's head: "assets/images/ai/" + name + i + ".png" for i = 1 to count - 1, one
// cycle lasting count x 40 ms. With `repeat` 0 the whole sequence loops; above 0, after the
// first cycle only the list positions from `repeat` to the last loop. Setting `status` picks
// the sequence of the teacher's state (0 idle and any unknown value, 1 answering, 2 no
// action, 3 clicked). A change of name or count starts the new sequence afresh, as a view of
// its own; a change of `repeat` alone applies from the next cycle. 182 x 182 design units.
class AiHeadGifWidget : public FrameSequenceItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY configChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY configChanged)
    Q_PROPERTY(int repeat READ repeat WRITE setRepeat NOTIFY configChanged)
    Q_PROPERTY(int status READ status WRITE setStatus NOTIFY statusChanged)
public:
    static constexpr int frameMs = 40;

    struct Request
    {
        QString name;
        int count = 0;
        int repeat = 0;
        bool operator==(const Request &) const = default;
    };
    // The sequence shown for a state of the teacher.
    static Request forStatus(int status);
    static QStringList framePaths(const QString &name, int count);
    // Empties the class-wide list of frame paths, for every name.
    static void clearCache();
    static bool isCached(const QString &name) { return _frameCache.contains(name); }

    explicit AiHeadGifWidget(QQuickItem *parent = nullptr);
    ~AiHeadGifWidget() override;

    QString name() const { return _config.name; }
    void setName(const QString &name);
    int count() const { return _config.count; }
    void setCount(int count);
    int repeat() const { return _config.repeat; }
    void setRepeat(int repeat);
    int status() const { return _status; }
    void setStatus(int status);

Q_SIGNALS:
    void configChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void cycleCompleted() override;
    void preloadAfterFrame() override { _preloadImages(); }

private:
    void configure(const Request &request);
    void start();
    void _loadFrames(const QString &name);
    void _initAnimation();
    void _preloadImages() { preloadImages(_config.name, 0); }

    static QHash<QString, QStringList> _frameCache;
    Request _config;
    Request _currentRequest;
    int _status = 0;
    bool _started = false;
};
