#pragma once

#include "components/lesson/timer_slot.h"
#include "platform/media/media_player.h"
#include "utils/changed_properties.h"
#include "utils/json.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>

class LessonNewProvider;
class LessonPlayer;

// The lesson page: it loads the lesson through the lesson holder, plays the whole lesson on its
// one player as a playlist with a slot per item, moves from item to item when a video ends or
// the student goes on, applies seeks, resumes at the stored item and stores it when left by
// its back control. The control row and the side panel under and beside the content act
// through it too.
//
// Slots of items that are not videos hold a placeholder that is never played: the player is
// paused whenever the current item is not a video.
class LessonPageNewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A JavaScript number as QML has it: exact to 2^53, taken without rounding.
    Q_PROPERTY(double lessonId READ lessonIdValue WRITE setLessonIdValue NOTIFY lessonIdChanged)
    Q_PROPERTY(int routeId READ routeIdValue WRITE setRouteIdValue NOTIFY routeIdChanged)
    Q_PROPERTY(MediaPlayer *player READ mediaPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool showContinue READ showContinue NOTIFY showContinueChanged)
    Q_PROPERTY(bool isVideoContent READ isVideoContent NOTIFY isVideoContentChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedTextChanged)
    Q_PROPERTY(bool handsUpShown READ handsUpShown NOTIFY handsUpShownChanged)
    Q_PROPERTY(bool continueShown READ continueShown NOTIFY continueShownChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY hasPreviousChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY hasNextChanged)
    Q_PROPERTY(bool showLogo READ showLogo NOTIFY showLogoChanged)
    Q_PROPERTY(bool showTitleIcon READ showTitleIcon NOTIFY showTitleIconChanged)
    Q_PROPERTY(QString titleIcon READ titleIcon NOTIFY titleIconChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentNameChanged)
    // The current item as QML sees it; changes only when the item itself does.
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY currentItemChanged)
    Q_PROPERTY(QVariantMap currentItem READ currentItem NOTIFY currentItemChanged)
    // What the content area shows and for which item: changes only when either does, so a
    // view keyed by it is made anew only for another item.
    Q_PROPERTY(int shownKind READ shownKind NOTIFY contentKeyChanged)
    Q_PROPERTY(QVariantList contentKey READ contentKey NOTIFY contentKeyChanged)

public:
    using PlayerFactory = std::function<LessonPlayer *(QObject *parent)>;

    static constexpr std::chrono::milliseconds completionLock{1000};
    static constexpr std::chrono::milliseconds positionThrottle{100};
    static constexpr std::chrono::milliseconds resolutionSeekDelay{1200};

    // Players of later pages are made by `factory` (tests); an empty one restores libmpv.
    static void setPlayerFactory(PlayerFactory factory);

    explicit LessonPageNewState(QObject *parent = nullptr);
    ~LessonPageNewState() override;

    qint64 lessonId() const { return _lessonId; }
    void setLessonId(qint64 id);
    quint64 routeId() const { return _routeId; }
    void setRouteId(quint64 id);
    // As QML has them.
    double lessonIdValue() const { return double(_lessonId); }
    void setLessonIdValue(double id) { setLessonId(qint64(id)); }
    int routeIdValue() const { return int(_routeId); }
    void setRouteIdValue(int id) { setRouteId(quint64(qMax(id, 0))); }
    LessonPlayer *player() const { return _player; }
    MediaPlayer *mediaPlayer() const;
    qint64 loginId() const { return _loginId; }
    bool showContinue() const { return _showContinue; }
    double pendingSeekTime() const { return _pendingSeekTime; }

    bool isVideoContent() const;
    QString timeText() const;
    QString speedText() const;
    bool handsUpShown() const;
    bool continueShown() const;
    bool hasPrevious() const;
    bool hasNext() const;
    bool showLogo() const;
    bool showTitleIcon() const;
    QString titleIcon() const;
    QString currentName() const;
    int shownIndex() const { return _shownIndex; }
    QVariantMap currentItem() const { return _currentItemMap; }
    int shownKind() const { return _shownKind; }
    QVariantList contentKey() const { return {_shownIndex}; }

    // Whole seconds as minutes (not padded), ":" and two-digit seconds: 75 s is 1:15.
    Q_INVOKABLE static QString formatTime(double seconds);
    // A name from the service that may become part of a picture's path: letters, digits, "_"
    // and "-" only; anything else (absent included) gives "".
    static QString pictureName(const Json &value);
    // What the AI teacher's chat is about for an item: 0 a video, 1 an exercise question, or
    // nothing when the item says neither.
    static std::optional<int> aiTypeFor(const QString &name, const QString &type);
    static bool isHandsUpName(const QString &name);

    // Life of the page.
    Q_INVOKABLE void start();
    // After a failed load: try again, or leave storing nothing.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void closeFailed();
    // The back control (and the window's back action).
    Q_INVOKABLE void back();

    // Ways to an item.
    void _nextVideo(double seektime = 0);
    void _previousVideo();
    void setSDVideo(qint64 positionMs);
    // The surface's and slider's seek: the item is already current.
    Q_INVOKABLE void seekTo(double seconds) { _nextVideo(seconds); }
    Q_INVOKABLE void catalogChoice();

    // The control row, the continue button and the side panel.
    Q_INVOKABLE void playTapped();
    Q_INVOKABLE void handsUpTapped();
    Q_INVOKABLE void speedTapped();
    Q_INVOKABLE void resolutionTapped();
    Q_INVOKABLE void continueTapped();
    Q_INVOKABLE void previousTapped();
    Q_INVOKABLE void nextTapped();
    Q_INVOKABLE void tabTapped(int index);
    Q_INVOKABLE void aiContinue();
    // The catalogue's taps: a chapter opened or closed, an item chosen.
    Q_INVOKABLE void changeCatalogExpand(int chapter);
    Q_INVOKABLE void changeCatalogSubItem(int index);
    // The conversation emptied, as the AI tab is left.
    Q_INVOKABLE void cleanAiData();

    // What the content views report.
    Q_INVOKABLE void quizFinished();
    Q_INVOKABLE void toAi();
    // An explanation video of a question in the answer review was tapped.
    Q_INVOKABLE void playExplanation(const QVariant &entry);
    void playExplanation(const Json &entry);

Q_SIGNALS:
    void lessonIdChanged();
    void routeIdChanged();
    void playerChanged();
    // Each shown value's own, told only when it changed.
    void showContinueChanged();
    void isVideoContentChanged();
    void timeTextChanged();
    void speedTextChanged();
    void handsUpShownChanged();
    void continueShownChanged();
    void hasPreviousChanged();
    void hasNextChanged();
    void showLogoChanged();
    void showTitleIconChanged();
    void titleIconChanged();
    void currentNameChanged();
    void currentItemChanged();
    void contentKeyChanged();

private:
    LessonNewProvider &holder() const;
    const Json &current() const;
    bool currentIsVideo() const;
    bool isLast() const;
    void resetCountdown();

    void initData();
    void loaded();
    void setVideo(int index);
    void _initPlayer();
    void getStudyPosition(qint64 loginId, qint64 lessonId);
    void _seekTo(qint64 positionMs);
    void _resetExerciseSelect(int index);
    void _changItem();
    void setShowContinue(bool show);
    void leave();

    void playingReported(bool playing);
    void positionReported(qint64 positionMs);
    void completedReported(bool completed);
    void durationReported(qint64 durationMs);
    void bufferingReported(bool buffering);
    void holderChanged();

    qint64 _lessonId = 0;
    quint64 _routeId = 0;
    qint64 _loginId = 0;
    LessonPlayer *_player = nullptr;
    bool _started = false;
    bool _playerWired = false;
    bool _left = false;

    // The playlist: its start slot is fixed when first built, its media follow the resolution.
    bool _playlistBuilt = false;
    int _playlistStart = 0;
    QStringList _playlist;

    bool _completedLock = false;
    TimerSlot _completedUnlock;
    double _pendingSeekTime = 0;
    bool _showContinue = false;
    QDateTime _lastPositionPass;
    TimerSlot _resolutionSeek;

    std::optional<ChangedProperties> _told;
    int _shownIndex = -1;
    int _shownKind = -1;
    Json _shownItem;
    QVariantMap _currentItemMap;
};
