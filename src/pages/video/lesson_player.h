#pragma once

#include <QObject>
#include <QStringList>

class MediaPlayer;

// What the lesson page asks of its one player, and what it hears back. The page's sequencing
// talks only to this, so it can be driven by a scripted player as well as by libmpv.
class LessonPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The file does not loop and neither does the playlist.
    virtual void setPlaylistModeNone() = 0;
    // Opens the playlist; playback starts at `startIndex`.
    virtual void openPlaylist(const QStringList &urls, int startIndex) = 0;
    // Plays slot `index` from its start.
    virtual void jump(int index) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual void setRate(double rate) = 0;

    // The player's last report.
    virtual bool isPlaying() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;

    // The player a video view draws; null for players without a picture.
    virtual MediaPlayer *mediaPlayer() const { return nullptr; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void positionChanged(qint64 positionMs);
    void completedChanged(bool completed);
    void durationChanged(qint64 durationMs);
    void bufferingChanged(bool buffering);
    void errorOccurred(const QString &message);
};

// The lesson player over a MediaPlayer of its own, made with the default settings and
// hardware decoding off. It lets go of libmpv when it is destroyed.
class MediaLessonPlayer : public LessonPlayer
{
    Q_OBJECT
public:
    explicit MediaLessonPlayer(QObject *parent = nullptr);
    ~MediaLessonPlayer() override;

    void setPlaylistModeNone() override;
    void openPlaylist(const QStringList &urls, int startIndex) override;
    void jump(int index) override;
    void play() override;
    void pause() override;
    void seek(qint64 positionMs) override;
    void setRate(double rate) override;
    bool isPlaying() const override;
    qint64 position() const override;
    qint64 duration() const override;
    MediaPlayer *mediaPlayer() const override { return _player; }

private:
    MediaPlayer *_player;
};
