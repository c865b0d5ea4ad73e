#pragma once

#include "pages/earlier/earlier_page_state.h"

#include <QHash>

// The earlier lesson page that plays every video item on a player of its own. The player of
// the item on screen plays at the holder's speed; once it has loaded half of its video, the
// next item's video opens paused, so that one step forward plays it at once. Any other move
// releases that preloaded player and opens the new item's video from its start, so at most two
// item players exist at a time.
class LessonNewPageState : public EarlierPageState
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit LessonNewPageState(QObject *parent = nullptr);
    ~LessonNewPageState() override;

    // The next video opens once the current one has been loaded this far (a whole percentage
    // of its duration, halves up); not while the duration is unknown.
    static bool preloadDue(qint64 bufferedMs, qint64 durationMs);

    // Durations reported by preloaded players, by item index (the first one counts).
    const QHash<int, qint64> &preloadedDurations() const { return _preloadedDurations; }

    void _initController(int index);
    void _preloadNextVideo(int index);

protected:
    void _initData() override;
    void startItemPlayers(int from, int to) override;

private:
    MediaPlayer *makePlayer(int index);

    QHash<int, qint64> _preloadedDurations;
};
