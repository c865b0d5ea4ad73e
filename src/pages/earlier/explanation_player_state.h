#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class EarlierPageState;
class MediaPlayer;
Q_MOC_INCLUDE("pages/earlier/earlier_page_state.h")
Q_MOC_INCLUDE("platform/media/media_player.h")

// The player of an explanation video shown in place of an exercise's answer panel. Made when
// its view is, it plays at once at the holder's speed and is handed to the page, which drives
// it with its slider and action row and owns it from then on; what it reports goes to the page
// while the view is shown. The view's end releases it (again, if the page did already), unless
// `releasesOnRemoval` is off: the page that took it then releases it alone. A player no page
// took goes with this state.
class ExplanationPlayerState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(EarlierPageState *pageState READ pageState WRITE setPageState NOTIFY pageStateChanged)
    Q_PROPERTY(bool releasesOnRemoval READ releasesOnRemoval WRITE setReleasesOnRemoval NOTIFY
                   releasesOnRemovalChanged)
    Q_PROPERTY(MediaPlayer *player READ player NOTIFY playerChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY reported)
    // No position reported yet, or the rewind at the end reported: the loading indicator shows.
    Q_PROPERTY(bool loading READ loading NOTIFY reported)
public:
    explicit ExplanationPlayerState(QObject *parent = nullptr);
    ~ExplanationPlayerState() override;

    void classBegin() override {}
    void componentComplete() override;

    QString url() const { return _url; }
    void setUrl(const QString &url);
    EarlierPageState *pageState() const { return _page; }
    void setPageState(EarlierPageState *page);
    bool releasesOnRemoval() const { return _releasesOnRemoval; }
    void setReleasesOnRemoval(bool releases);
    MediaPlayer *player() const { return _controller; }
    bool isPlaying() const { return _isPlaying; }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    bool loading() const { return _position == 0; }

    Q_INVOKABLE void _togglePlayPause();

Q_SIGNALS:
    void urlChanged();
    void pageStateChanged();
    void releasesOnRemovalChanged();
    void playerChanged();
    void reported();

private:
    void _initController();
    void checkEnd();

    QString _url;
    QPointer<EarlierPageState> _page;
    bool _releasesOnRemoval = true;
    bool _isPlaying = false;
    qint64 _position = 0;
    qint64 _duration = 0;
    QPointer<MediaPlayer> _controller;
};
