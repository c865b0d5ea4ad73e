#pragma once

#include "components/lesson/timer_slot.h"
#include "utils/json.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class EarlierPageModel;
class LessonProvider;
class MediaPlayer;
Q_MOC_INCLUDE("pages/earlier/earlier_page_model.h")

// The frame of the earlier lesson pages: app bar, one page per lesson item, the slider and the
// action row under it, and the side panel with the catalogue and the chat. The lesson lives in
// the earlier lessons' holder; this state keeps what is the page's own (the item on screen, the
// last playing state, position and duration reported, the players' slots and the explanation
// player handed to it) and takes every action of the frame. One QML frame draws every page of
// the family: what differs between them is read from the overridable properties below.
//
// Players: a slot of `controllers` holds the player of one item, owned by this state; an
// explanation player handed over by its view (onController) is owned by it as well. A player
// taken out of its slot, or replaced, is released at once, and its reports no longer reach the
// page. The state's end releases every player it holds.
//
// Moves go through the page view (moveRequested); the view reports the page it shows
// (pageReported), already while it moves. Without a page view nothing moves.
class EarlierPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each earlier lesson page makes its own state")
    // A JavaScript number in QML: exact for every id up to 2^53.
    Q_PROPERTY(double lessonId READ lessonIdValue WRITE setLessonIdValue NOTIFY lessonIdChanged)
    Q_PROPERTY(int routeId READ routeIdValue WRITE setRouteIdValue NOTIFY routeIdChanged)
    Q_PROPERTY(EarlierPageModel *pages READ pages CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY viewChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY viewChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY viewChanged)
    Q_PROPERTY(bool showsNetError READ showsNetError NOTIFY viewChanged)
    Q_PROPERTY(bool hasContent READ hasContent CONSTANT)
    Q_PROPERTY(bool contentShown READ contentShown NOTIFY contentShownChanged)
    Q_PROPERTY(bool explanationOpen READ explanationOpen NOTIFY viewChanged)
    Q_PROPERTY(bool answerTabsShown READ answerTabsShown NOTIFY viewChanged)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY viewChanged)
    Q_PROPERTY(bool sliderShown READ sliderShown NOTIFY viewChanged)
    Q_PROPERTY(bool sliderTapSeeks READ sliderTapSeeks CONSTANT)
    Q_PROPERTY(bool sliderTakesFocus READ sliderTakesFocus CONSTANT)
    Q_PROPERTY(bool actionRowShown READ actionRowShown NOTIFY viewChanged)
    Q_PROPERTY(bool playerShown READ playerShown NOTIFY viewChanged)
    Q_PROPERTY(bool speedShown READ speedShown NOTIFY viewChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY viewChanged)
    Q_PROPERTY(bool explanationGap READ explanationGap NOTIFY viewChanged)
    Q_PROPERTY(bool continueShown READ continueShown NOTIFY viewChanged)
    Q_PROPERTY(bool continueGrey READ continueGrey NOTIFY viewChanged)
    Q_PROPERTY(bool continueFontScaled READ continueFontScaled CONSTANT)
    Q_PROPERTY(bool stepsShown READ stepsShown NOTIFY viewChanged)
    Q_PROPERTY(bool nextDimmed READ nextDimmed NOTIFY viewChanged)
    Q_PROPERTY(bool pageViewAttached READ pageViewAttached WRITE setPageViewAttached NOTIFY viewChanged)
    // Change with every report of a player: kept apart from the rest of the view.
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playbackChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY playbackChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY playbackChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY playbackChanged)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY playbackChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY playbackChanged)

public:
    static constexpr std::chrono::milliseconds moveDuration{300};
    static constexpr std::chrono::milliseconds explanationPauseDelay{500};

    explicit EarlierPageState(QObject *parent = nullptr);
    ~EarlierPageState() override;

    qint64 lessonId() const { return _lessonId; }
    void setLessonId(qint64 id);
    double lessonIdValue() const { return double(_lessonId); }
    void setLessonIdValue(double id) { setLessonId(qint64(id)); }
    quint64 routeId() const { return _routeId; }
    int routeIdValue() const { return int(_routeId); }
    void setRouteIdValue(int id);

    EarlierPageModel *pages() const { return _pages; }
    int currentIndex() const { return _currentIndex; }
    int itemCount() const;
    bool isLoading() const;
    bool showsNetError() const;
    bool isPlaying() const { return _isPlaying; }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    QString timeText() const;
    double sliderMaximum() const;
    double sliderValue() const;
    QString speedText() const;
    bool pageViewAttached() const { return _pageViewAttached; }
    void setPageViewAttached(bool attached);

    // The item at `index` of the holder's list ("type" "video", "exercise", anything else).
    const Json &itemAt(int index) const;
    bool isType(int index, const char *type) const;
    // The open explanation video of item `index`: the last question video marked open, looked
    // for while the item is in answer mode. Its question and video positions.
    std::optional<std::pair<int, int>> openVideo(int index) const;
    // The media address of a video map: its "site_hd" joined with its "src".
    static QString mediaUrl(const Json &data);
    // Speed label: "1.25x", "1.5x", "0.75x", "1.0x" for any other speed.
    static QString speedLabel(double speed);

    // Shown parts.
    bool explanationOpen() const;
    bool answerTabsShown() const;
    bool progressShown() const { return itemCount() > 0; }
    bool sliderShown() const;
    virtual bool playerShown() const;
    bool explanationGap() const { return !_explanationControllers.isEmpty(); }
    virtual bool stepsShown() const;
    bool previousActive() const { return _currentIndex >= 1; }
    bool nextActive() const { return _currentIndex < itemCount() - 1; }
    bool contentShown() const;
    // What the pages of the family do differently.
    virtual bool hasContent() const { return true; }
    virtual bool readsError() const { return true; }
    virtual bool sliderTapSeeks() const { return false; }
    virtual bool sliderTakesFocus() const { return true; }
    virtual bool writesDiagnostics() const { return true; }
    virtual bool actionRowShown() const;
    virtual bool speedShown() const { return playerShown(); }
    virtual bool continueShown() const;
    virtual bool continueGrey() const { return !nextActive(); }
    // Whether the text of "继续学习" scales with the screen as other text does.
    virtual bool continueFontScaled() const { return false; }
    virtual bool nextDimmed() const { return !nextActive(); }
    // Whether a page change marks the item now shown in the catalogue; a catalogue tap marks
    // its item itself.
    virtual bool marksCatalogOnPageChange() const { return true; }
    // Whether a page change lets the explanation player go; otherwise only "返回", a catalogue
    // choice and the page's end do.
    virtual bool releasesExplanationOnPageChange() const { return true; }

    // The player of item `index`'s slot; null when it is empty or out of range.
    MediaPlayer *itemPlayer(int index) const;
    int slotCount() const { return int(_controllers.size()); }
    int filledSlots() const;
    MediaPlayer *explanationPlayer() const;
    // The player the slider and action row act on.
    virtual MediaPlayer *shownController() const;

    // Life of the page: after its first frame.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    // Leaves the page (the network-error panel's close).
    Q_INVOKABLE void closePage();

    // The frame's controls.
    Q_INVOKABLE virtual void backTapped();
    Q_INVOKABLE virtual void catalogChoice();
    Q_INVOKABLE void playTapped() { _togglePlayPause(shownController()); }
    Q_INVOKABLE virtual void speedTapped();
    Q_INVOKABLE void previousTapped();
    Q_INVOKABLE void nextTapped();
    Q_INVOKABLE void continueTapped();
    // The slider: a drag's start and end, and each change during it.
    Q_INVOKABLE virtual void sliderDragStarted() {}
    Q_INVOKABLE virtual void sliderMoved(double value);
    Q_INVOKABLE virtual void sliderDragEnded() {}
    // The quiz of an activity is done.
    Q_INVOKABLE void quizFinished() { _nextVideo(); }
    // The page view shows page `index` (told while it moves, and after a jump).
    Q_INVOKABLE void pageReported(int index);

    // The side panel's and the answer panel's taps and the chat's input, as the holder takes
    // them.
    Q_INVOKABLE void tabTapped(int index);
    Q_INVOKABLE void changeCatalogExpand(int chapter);
    Q_INVOKABLE void changeCatalogSubItem(int index);
    Q_INVOKABLE void answerTabTapped(int index);
    Q_INVOKABLE void markQuestion(double lessonId, int item, int question, int status);
    Q_INVOKABLE void toggleSolution(int item, int question);
    Q_INVOKABLE void selectVideoExplanation(int item, int question, int video);
    Q_INVOKABLE void setInputText(const QString &text);
    Q_INVOKABLE void setInputFocus(bool focus);
    Q_INVOKABLE void sendQuestion();
    Q_INVOKABLE void clearChat();

    // The explanation player's view.
    Q_INVOKABLE void onController(MediaPlayer *player);
    Q_INVOKABLE void _pause();
    Q_INVOKABLE void _updatePlaying(bool playing);
    Q_INVOKABLE void _updatePosition(qint64 position);
    Q_INVOKABLE void _updateTotalDuration(qint64 duration);

    virtual void _nextVideo();
    virtual void _previousVideo();
    virtual void _resetExerciseSelect(int index);
    virtual void _togglePlayPause(MediaPlayer *controller);
    virtual void _seekTo(qint64 position, MediaPlayer *controller);
    virtual void _handlePageChange(int index);
    // The video on screen has ended: the page moves on, unless it shows the last item.
    void _handleVideoEnd();

Q_SIGNALS:
    void lessonIdChanged();
    void routeIdChanged();
    void viewChanged();
    // Told only when the value turns: the page view it shows fills the slots as it is made.
    void contentShownChanged();
    void playbackChanged();
    // The page view goes to page `index`, over moveDuration or at once.
    void moveRequested(int index, bool animated);

protected:
    LessonProvider &holder() const;
    // Loads the lesson (also the retry).
    virtual void _initData() {}
    // Player steps of a page change: the item `from` is left (its slot's player is released);
    // then, `currentIndex` being the new item, its player starts.
    virtual void leaveItemPlayers(int from) { releaseSlot(from); }
    virtual void startItemPlayers(int /*from*/, int /*to*/) {}

    // The chat follows item `index`.
    void followChat(int index);
    // Item `index` shown again: countdown and answer tab, explanations closed.
    void resetExercise(int index);
    void releaseExplanations();
    // Empties slot `index`, releasing its player.
    void releaseSlot(int index);
    void releaseSlots();
    void fillSlot(int index, MediaPlayer *player);
    // Stops a player and lets it go; its reports no longer reach this state.
    void releasePlayer(MediaPlayer *player);
    // The playing state, position or duration as a player reports it.
    void setPlaying(bool playing);
    void setPosition(qint64 position);
    void setDuration(qint64 duration);
    // Hands `player`'s reports to the page: its position and duration while `heard()`, its
    // playing state and its end while also `onScreen()` (always, when not given).
    void followPlayer(MediaPlayer *player, std::function<bool()> heard, std::function<bool()> onScreen = {});
    // Moves to `index` when a page view can show it.
    bool requestMove(int index, bool animated);
    void leave();
    void slotsChanged();
    // Loads the lesson into empty slots, one per item, then runs `started`.
    void loadIntoSlots(std::function<void()> started);
    // From now on the chat's input taking the focus calls chatFocused(); the holder outlives
    // the page, the connection does not.
    void pauseOnChatFocus();
    // Pauses what plays: the item's player and an open explanation.
    virtual void chatFocused();
    // Whether `player` still fills slot `index` of an open page: a player taken out or
    // released may still report.
    bool holds(int index, MediaPlayer *player) const;

    std::vector<QPointer<MediaPlayer>> _controllers;
    QList<QPointer<MediaPlayer>> _explanationControllers;
    bool _closed = false;

private:
    bool _contentShown = false;
    bool _chatFocusHeard = false;
    void holderChanged();

    qint64 _lessonId = 0;
    quint64 _routeId = 0;
    int _currentIndex = 0;
    bool _isPlaying = false;
    qint64 _position = 0;
    qint64 _duration = 0;
    bool _pageViewAttached = false;
    bool _started = false;
    bool _left = false;
    TimerSlot _explanationPause;
    EarlierPageModel *_pages;
};
