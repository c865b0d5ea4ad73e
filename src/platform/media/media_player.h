#pragma once

#include "platform/media/mpv_core.h"
#include "utils/scheduler.h"

#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct mpv_event;

// A player over one libmpv instance, with a playlist of http(s) addresses.
//
// mpv is the one source of truth: the commands only ask, and every property here changes when
// mpv reports back. mpv's reports arrive on its own threads; they are handed to this object's
// (the user-interface) thread and published there as the properties' change signals. Commands
// are carried out in the order they are given: a seek given right after an open or a jump
// lands in the new file once it is loaded.
//
// Times are in milliseconds. A player plays headless (for tests) when made with video output
// off; a VideoView bound to it draws its picture. release() stops it for good and may be
// called any number of times, also while a view still shows it.
//
// Making and ending the libmpv instance happen on worker threads (see MpvCore): the player is
// usable at once. Until its instance is ready, commands are kept in order and run as soon as
// it is (of several opens only the last is carried out); the properties show the player's own
// view of things (playlist, entry) and mpv's defaults for the rest (not playing, position 0).
// release() returns at once, also before the instance is ready.
class MediaPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(qint64 buffered READ buffered NOTIFY bufferedChanged)
    Q_PROPERTY(bool buffering READ isBuffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool completed READ isCompleted NOTIFY completedChanged)
    Q_PROPERTY(double rate READ rate WRITE setRate NOTIFY rateChanged)
    Q_PROPERTY(QStringList playlist READ playlist NOTIFY playlistChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(PlaylistMode playlistMode READ playlistMode WRITE setPlaylistMode NOTIFY playlistModeChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorOccurred)
    Q_PROPERTY(bool released READ isReleased NOTIFY releasedChanged)
    // The libmpv instance is made and takes the commands straight away.
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    // Kept ready but unseen (a paused player waiting for its turn): one decoder thread and a
    // small read-ahead (about 2 s, at most 4 MiB), so that it costs little beside the one that
    // plays. Lifting it restores mpv's own limits at once; the decoder keeps its one thread
    // until the next file is opened. Set it before the open for the open to be lean.
    Q_PROPERTY(bool lean READ isLean WRITE setLean NOTIFY leanChanged)

public:
    // What happens at the end of an entry.
    enum class PlaylistMode {
        None,   // go on to the next entry; stop (paused on the last frame) after the last one
        Single, // play the entry again, endlessly
        Loop,   // go on to the next entry; after the last one start again at the first
    };
    Q_ENUM(PlaylistMode)

    using Settings = MpvCore::Settings;
    // The settings of players made without their own (QML, pages): tests turn the outputs off.
    static void setDefaultSettings(const Settings &settings);
    static Settings defaultSettings();

    explicit MediaPlayer(QObject *parent = nullptr);
    explicit MediaPlayer(const Settings &settings, QObject *parent = nullptr);
    ~MediaPlayer() override;

    // Only these addresses are handed to mpv.
    static bool isAllowedUrl(const QString &url);

    // Open one address or a playlist, starting at `startIndex`, playing or paused. Replaces
    // whatever was open. An address that is not http(s) is not opened: it reports an error.
    Q_INVOKABLE void open(const QString &url, bool play = true);
    Q_INVOKABLE void openPlaylist(const QStringList &urls, int startIndex = 0, bool play = true);
    // Moves to an entry of the playlist and plays it from its start. False when out of range.
    // A seek given after a jump (or an open) lands in the new entry once it has loaded.
    Q_INVOKABLE bool jump(int index, bool play = true);
    Q_INVOKABLE bool next();
    Q_INVOKABLE bool previous();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void seek(qint64 positionMs);
    void setRate(double rate);
    void setPlaylistMode(PlaylistMode mode);
    void setLean(bool lean);
    // Stops playback and lets go of libmpv. Harmless to repeat; every later command is ignored.
    Q_INVOKABLE void release();

    // "Is it playing now": a file is open and not paused.
    Q_INVOKABLE bool isPlaying() const { return _playing; }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    // How far the media has been loaded (a position in it).
    qint64 buffered() const { return _buffered; }
    bool isBuffering() const { return _buffering; }
    // The current entry has been played to its end. The last position is then the duration.
    bool isCompleted() const { return _completed; }
    double rate() const { return _rate; }
    QStringList playlist() const { return _playlist; }
    int currentIndex() const { return _index; }
    PlaylistMode playlistMode() const { return _mode; }
    QSize videoSize() const { return _videoSize; }
    QString errorString() const { return _errorString; }
    bool isReleased() const { return _state == State::Released; }
    bool isReady() const { return _state == State::Ready; }
    bool isLean() const { return _lean; }

    // Reads any mpv property as mpv reports it now (diagnostics, benchmarks); invalid when unset.
    Q_INVOKABLE QVariant mpvProperty(const QString &name) const;

    // For the video view: the instance it draws from; null until ready and after the release.
    std::shared_ptr<MpvCore> core() const { return _core; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void bufferedChanged(qint64 buffered);
    void bufferingChanged(bool buffering);
    // At the end of an entry the playlist moves on right after this signal; a jump, open, seek
    // or release made while it is delivered replaces that move.
    void completedChanged(bool completed);
    void rateChanged(double rate);
    void playlistChanged();
    void currentIndexChanged(int index);
    void playlistModeChanged();
    void videoSizeChanged();
    // The entry at `index` has been opened (after open, openPlaylist, jump or the playlist's own move).
    void mediaLoaded(int index);
    void errorOccurred(const QString &message);
    void releasedChanged();
    void readyChanged();
    void leanChanged();

private:
    enum class State {
        Starting, // the instance is being made: commands wait
        Ready,
        Failed, // libmpv could not make one: commands are ignored
        Released,
    };
    struct Link;
    // A request for the instance, run now or once it is ready.
    struct Deferred
    {
        bool replacesFile; // a later load makes it pointless
        std::function<void(mpv_handle *)> run;
    };

    void attach(std::shared_ptr<MpvCore> core, const QString &error);
    bool accepting() const { return _state == State::Starting || _state == State::Ready; }
    void toMpv(std::function<void(mpv_handle *)> run, bool replacesFile = false);
    void load(int index, bool play);
    void command(QByteArrayList args, quint64 tag = 0, bool replacesFile = false);
    void setPause(bool paused);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleCommandReply(const mpv_event &event);
    void handleProperty(quint64 id, const void *data, int format);
    void reachedEnd();
    void reportError(const QString &message);
    void watchVideo();
    bool videoMeantToShow() const;
    void checkVideo();
    void stopWatchingVideo();

    void setPlaying();
    void setPosition(qint64 ms);
    void setDuration(qint64 ms);
    void setBuffered(qint64 ms);
    void updateBuffering();
    void setCompleted(bool completed);

    static void wakeup(void *self);

    State _state = State::Starting;
    std::shared_ptr<Link> _link; // lets the worker hand the instance over, or drop it
    std::shared_ptr<MpvCore> _core;
    std::vector<Deferred> _deferred;
    std::atomic<bool> _drainQueued{false};

    QStringList _playlist;
    int _index = -1;
    PlaylistMode _mode = PlaylistMode::None;
    bool _wantPlay = false; // what the last command asked for; kept across the playlist's moves
    qint64 _pendingSeek = -1;
    // Counts the commands that choose what plays (loads, seeks): a count changed while the end
    // of an entry is reported means the owner has chosen.
    quint64 _moves = 0;

    // Which of mpv's files is the one last asked for (files replaced before they start still
    // send their events).
    quint64 _loadSeq = 0;
    bool _latestAccepted = false;
    qint64 _latestEntry = -1;
    bool _current = false;
    bool _fileLoaded = false;

    // mpv's own reports
    bool _inFile = false;
    bool _mpvPaused = false;
    bool _loading = false;
    bool _seeking = false;
    bool _pausedForCache = false;
    bool _atEnd = false;
    bool _hasVideoTrack = false;
    bool _videoOutputUp = false;

    // The watch over the video after its output changed (see watchVideo()).
    QPointer<ScheduledTimer> _videoWatch;
    quint64 _videoWatchLoad = 0;
    int _videoRestarts = 0;

    bool _playing = false;
    qint64 _position = 0;
    qint64 _duration = 0;
    qint64 _buffered = 0;
    bool _buffering = false;
    bool _completed = false;
    double _rate = 1.0;
    QSize _videoSize;
    QString _errorString;
    bool _holdsWakeLock = false;
    bool _lean = false;
};
