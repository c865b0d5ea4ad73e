#pragma once

#include "pages/earlier/earlier_page_state.h"

#include <QList>
#include <QStringList>

class PlayerPool;

// The earlier lesson page with a pool of players: every video item within two items of the
// current one has a player, opened paused, so a move starts the next video at once and a
// return within two items plays on where it stopped. The pooled player of the item on screen
// is the one shown, with the player's own controls over its picture; the page's play and pause,
// time, slider, speed, the move at a video's end and the chat's pause act on it, or on an open
// explanation. It plays at the holder's speed from when its item becomes current until it stops
// being so; every other pooled player is paused. Only a catalogue tap marks an item in the
// catalogue: next, previous and a video's end leave the mark where it was. A page change keeps
// an explanation player the page was handed: "返回", a catalogue choice or the page's end
// releases it.
//
// The page also keeps a shared player with a playlist of the lesson's videos, made and released
// with the page. Nothing starts it: the pooled players carry picture and sound.
class LessonListPageNewState : public EarlierPageState
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit LessonListPageNewState(QObject *parent = nullptr);
    ~LessonListPageNewState() override;

    bool sliderTapSeeks() const override { return true; }
    bool sliderTakesFocus() const override { return false; }
    bool writesDiagnostics() const override { return false; }
    bool continueGrey() const override { return false; }
    bool nextDimmed() const override { return false; }
    bool marksCatalogOnPageChange() const override { return false; }
    bool releasesExplanationOnPageChange() const override { return false; }
    bool continueFontScaled() const override { return true; }

    // Page `index` is built (made, or shown anew while in view): its diagnostic lines.
    Q_INVOKABLE void pageBuilt(int index) const;

    void sliderDragStarted() override;
    void sliderDragEnded() override;
    void _nextVideo() override;

    PlayerPool *pool() const { return _pool; }
    MediaPlayer *sharedPlayer() const { return _videoController; }
    const QStringList &playlist() const { return _playlist; }
    const QList<int> &playlistItemIndexes() const { return playlistItemIndexes_; }

    void _buildPlaylistAndIndex(const Json &items);
    void _initPlayers();
    void _managePlayers();

protected:
    void _initData() override;
    void chatFocused() override;
    // The pool keeps the player of the item left: it waits, paused, while within reach.
    void leaveItemPlayers(int) override {}
    void startItemPlayers(int from, int to) override;

private:
    void _setupPlayerListeners();
    void listenTo(int index, MediaPlayer *player);
    // The slots show the pool; the player shown plays, the others are paused.
    void syncSlots();
    void followCurrent();
    bool isShown(int index, MediaPlayer *player) const;

    PlayerPool *_pool;
    MediaPlayer *_videoController;
    QStringList _playlist;
    QList<int> playlistItemIndexes_;
    Json lessonItems = Json::array();
};
