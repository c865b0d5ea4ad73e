#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

// A picture of the resources decoded ahead, on a thread of its own begun at the start of the
// process, for a first frame: a picture of 1920 x 1080 takes tens of milliseconds to decode,
// and a view asks for its pictures only once all of its items are made. The view shows it
// through the image provider "ahead" ("image://ahead/<path in the resources>", served by the
// application), which takes it as soon as it is decoded. Each picture started is handed out
// once; any other path, or the same again, is decoded when asked for. Pictures are decoded to cover the size
// asked for (an Image's sourceSize), else at their own size.
namespace PictureAhead {

inline constexpr const char *providerName = "ahead";

// Begins decoding `path` (such as "assets/images/login_bg_1.png") to cover `size`.
void start(const QString &path, const QSize &size);
// What a view shows `path` by: the provider once its picture has been started (the same URL
// before and after it is handed out, so a binding evaluated again loads nothing), else the
// resource itself.
QUrl source(const QString &path);
// The picture of `path` at `size`: the one decoded ahead (waiting for it) if it is that one,
// else decoded now. Null when there is no such picture.
QImage take(const QString &path, const QSize &size);

} // namespace PictureAhead
