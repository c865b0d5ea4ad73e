#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include "platform/media/media_player.h"

// The explanation video of one question on the Windows lesson page: a player of its own,
// opened playing at the lesson's speed when the view first shows, handed to the page at once
// (`controllerReady`) and reported to it while the view is shown. It does not release the
// player when the view goes: the page that took it does. A player the page did not take goes
// with this state.
class AnswerVideoExplanationWindowsState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(MediaPlayer *player READ player NOTIFY playerChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY stateChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY stateChanged)
    // No position reported yet, or back at the start: the loading indicator shows.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)

public:
    explicit AnswerVideoExplanationWindowsState(QObject *parent = nullptr);

    void classBegin() override {}
    // The player is made once, when the view is complete (its handlers are connected by then).
    void componentComplete() override;

    QString url() const { return _url; }
    void setUrl(const QString &url);
    MediaPlayer *player() const { return _controller; }
    bool isPlaying() const { return _isPlaying; }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    bool loading() const { return _position == 0; }

    Q_INVOKABLE void togglePlayPause();

Q_SIGNALS:
    void urlChanged();
    void playerChanged();
    void stateChanged();
    // The page's callbacks.
    void controllerReady(MediaPlayer *player);
    void playingReported(bool playing);
    void positionReported(qint64 position);
    void durationReported(qint64 duration);
    // At or past the end: the page rewinds it.
    void pauseAsked();

private:
    void _initController();
    void checkEnd();

    QString _url;
    bool _isPlaying = false;
    qint64 _position = 0;
    qint64 _duration = 0;
    QPointer<MediaPlayer> _controller;
};
