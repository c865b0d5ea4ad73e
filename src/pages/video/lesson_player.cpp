/*
 * Implements the lesson page's player by handing each call to one MediaPlayer and passing that
 * player's signals on as its own. It keeps no playback state: position, duration and playing are
 * read from the MediaPlayer at each call, with times in milliseconds.
 */
#include "pages/video/lesson_player.h"

#include "platform/media/media_player.h"

namespace {

MediaPlayer::Settings lessonSettings()
{
    // Changes a copy of the defaults, so other users of defaultSettings() are not affected.
    MediaPlayer::Settings settings = MediaPlayer::defaultSettings();
    settings.hardwareDecoding = false;
    return settings;
}

} // namespace

MediaLessonPlayer::MediaLessonPlayer(QObject *parent)
    : LessonPlayer(parent), _player(new MediaPlayer(lessonSettings(), this))
{
    // Signal is joined to signal, so listeners need to know just LessonPlayer and the arguments
    // arrive unchanged.
    connect(_player, &MediaPlayer::playingChanged, this, &LessonPlayer::playingChanged);
    connect(_player, &MediaPlayer::positionChanged, this, &LessonPlayer::positionChanged);
    connect(_player, &MediaPlayer::completedChanged, this, &LessonPlayer::completedChanged);
    connect(_player, &MediaPlayer::durationChanged, this, &LessonPlayer::durationChanged);
    connect(_player, &MediaPlayer::bufferingChanged, this, &LessonPlayer::bufferingChanged);
    connect(_player, &MediaPlayer::errorOccurred, this, &LessonPlayer::errorOccurred);
}

MediaLessonPlayer::~MediaLessonPlayer()
{
    // _player is a child of this object, so QObject deletes it only after this body has run;
    // release() therefore still finds it whole.
    _player->release();
}

void MediaLessonPlayer::setPlaylistModeNone()
{
    _player->setPlaylistMode(MediaPlayer::PlaylistMode::None);
}

void MediaLessonPlayer::openPlaylist(const QStringList &urls, int startIndex)
{
    _player->openPlaylist(urls, startIndex, true);
}

void MediaLessonPlayer::jump(int index)
{
    // The same flag goes with a jump as with opening a playlist, since the interface promises that
    // the slot plays, even after a pause.
    _player->jump(index, true);
}

void MediaLessonPlayer::play()
{
    _player->play();
}

void MediaLessonPlayer::pause()
{
    _player->pause();
}

void MediaLessonPlayer::seek(qint64 positionMs)
{
    _player->seek(positionMs);
}

void MediaLessonPlayer::setRate(double rate)
{
    _player->setRate(rate);
}

bool MediaLessonPlayer::isPlaying() const
{
    return _player->isPlaying();
}

qint64 MediaLessonPlayer::position() const
{
    return _player->position();
}

qint64 MediaLessonPlayer::duration() const
{
    return _player->duration();
}

#include "moc_lesson_player.cpp"
