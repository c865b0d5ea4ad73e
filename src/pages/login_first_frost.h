#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

// The sign-in card's blurred backdrop for the page's first frame, worked out on the CPU from the
// first slide as it stands when the slideshow starts (not zoomed, fully opaque). The card draws
// it until its own blur, made on the graphics side, has drawn once: that blur takes five
// offscreen passes, whose shaders the first frame would otherwise wait for. The steps are the
// card's (LoginPage.qml, login_frosted_blur.frag): the slides behind the card at a quarter of its
// size, three smaller levels each the one before at half its size, and the blur that mixes them,
// each sampled bilinearly with clamped edges and kept to 8 bits a channel as its texture is.
namespace LoginFirstFrost {

// `picture` is the first slide as the page's picture shows it (covering `window`, centred);
// `card` is the card in the page's coordinates. The result is the size of the card's blurred
// layer: a quarter of the card's, rounded up.
QImage backdrop(const QImage &picture, const QSize &window, const QRectF &card);

// The image provider's id of that backdrop ("frost/<width>x<height>/<x>,<y>,<w>,<h>"), and back.
QString id(const QSize &window, const QRectF &card);
bool parseId(const QString &id, QSize *window, QRectF *card);

} // namespace LoginFirstFrost
