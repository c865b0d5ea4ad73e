#include "pages/login_first_frost.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtMath>
#include <algorithm>
#include <array>
#include <vector>

namespace LoginFirstFrost {

namespace {

using Texel = std::array<float, 4>; // premultiplied red, green, blue, alpha, 0..255

// A texture of 8-bit channels, as the card's layers are.
struct Layer
{
    int width = 0;
    int height = 0;
    std::vector<Texel> texels;

    Layer(int w, int h) : width(w), height(h), texels(size_t(w) * size_t(h)) {}
    const Texel &at(int x, int y) const
    {
        return texels[size_t(std::clamp(y, 0, height - 1)) * size_t(width) +
                      size_t(std::clamp(x, 0, width - 1))];
    }
    // Bilinear, at a point in pixels (pixel centres at half-pixels), edges clamped.
    Texel sample(float px, float py) const
    {
        const float fx = px - 0.5f, fy = py - 0.5f;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const float ax = fx - float(x0), ay = fy - float(y0);
        Texel out;
        for (int c = 0; c < 4; ++c) {
            const float top = at(x0, y0)[c] * (1 - ax) + at(x0 + 1, y0)[c] * ax;
            const float bottom = at(x0, y0 + 1)[c] * (1 - ax) + at(x0 + 1, y0 + 1)[c] * ax;
            out[c] = top * (1 - ay) + bottom * ay;
        }
        return out;
    }
    Texel sampleNormalized(float u, float v) const { return sample(u * float(width), v * float(height)); }
    void store(int x, int y, const Texel &t)
    {
        Texel &to = texels[size_t(y) * size_t(width) + size_t(x)];
        for (int c = 0; c < 4; ++c)
            to[c] = std::round(std::clamp(t[c], 0.0f, 255.0f));
    }
};

// A bilinear sample of the picture, edges clamped; `px`, `py` in the picture's pixels.
Texel samplePicture(const QImage &picture, float px, float py)
{
    const float fx = px - 0.5f, fy = py - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    auto pixel = [&picture](int x, int y) {
        return picture.pixel(std::clamp(x, 0, picture.width() - 1), std::clamp(y, 0, picture.height() - 1));
    };
    const QRgb p00 = pixel(x0, y0), p10 = pixel(x0 + 1, y0), p01 = pixel(x0, y0 + 1),
               p11 = pixel(x0 + 1, y0 + 1);
    // Premultiplied, as the texture holds it (the slides are opaque: nothing changes there).
    const QRgb q00 = qPremultiply(p00), q10 = qPremultiply(p10), q01 = qPremultiply(p01),
               q11 = qPremultiply(p11);
    auto mix = [&](int (*channel)(QRgb)) {
        const float top = float(channel(q00)) * (1 - ax) + float(channel(q10)) * ax;
        const float bottom = float(channel(q01)) * (1 - ax) + float(channel(q11)) * ax;
        return top * (1 - ay) + bottom * ay;
    };
    return {mix(qRed), mix(qGreen), mix(qBlue), mix(qAlpha)};
}

// The part of the picture an Image with PreserveAspectCrop shows over `window`, centred, in the
// picture's pixels, rounded as the Image rounds it.
QRectF croppedSource(const QSize &picture, const QSize &window)
{
    const qreal wscale = window.width() / qreal(picture.width());
    const qreal hscale = window.height() / qreal(picture.height());
    if (wscale > hscale) {
        const int src = int((hscale / wscale) * qreal(picture.height()));
        const int y = qCeil((picture.height() - src) / 2.);
        return QRectF(0, y, picture.width(), src);
    }
    const int src = int((wscale / hscale) * qreal(picture.width()));
    const int x = qCeil((picture.width() - src) / 2.);
    return QRectF(x, 0, src, picture.height());
}

Layer half(const Layer &before)
{
    Layer level(std::max(1, before.width / 2), std::max(1, before.height / 2));
    for (int y = 0; y < level.height; ++y) {
        for (int x = 0; x < level.width; ++x)
            level.store(
                x, y,
                before.sampleNormalized((x + 0.5f) / float(level.width), (y + 0.5f) / float(level.height)));
    }
    return level;
}

// Four taps around a point, as the blur shader's `around`.
Texel around(const Layer &level, float u, float v, float lod, float texelU, float texelV)
{
    const float dx = 0.7f * std::exp2(lod) * texelU, dy = 0.7f * std::exp2(lod) * texelV;
    const Texel a = level.sampleNormalized(u - dx, v - dy), b = level.sampleNormalized(u + dx, v - dy);
    const Texel c = level.sampleNormalized(u - dx, v + dy), d = level.sampleNormalized(u + dx, v + dy);
    Texel out;
    for (int i = 0; i < 4; ++i)
        out[i] = 0.25f * (a[i] + b[i] + c[i] + d[i]);
    return out;
}

} // namespace

QImage backdrop(const QImage &picture, const QSize &window, const QRectF &card)
{
    if (picture.isNull() || window.isEmpty() || card.isEmpty())
        return QImage();
    // Read where the backdrop samples it, as it is: a copy in another format would cost more
    // than the whole blur.
    const QRectF shown = croppedSource(picture.size(), window);

    // The slides behind the card, at a quarter of its size.
    Layer backdrop(qCeil(card.width() / 4), qCeil(card.height() / 4));
    for (int y = 0; y < backdrop.height; ++y) {
        for (int x = 0; x < backdrop.width; ++x) {
            const qreal pageX = card.x() + (x + 0.5) * card.width() / backdrop.width;
            const qreal pageY = card.y() + (y + 0.5) * card.height() / backdrop.height;
            // The picture's own pixel at that point of the page (its zoom starts at 1).
            const qreal px = shown.x() + pageX * shown.width() / window.width();
            const qreal py = shown.y() + pageY * shown.height() / window.height();
            backdrop.store(x, y, samplePicture(picture, float(px), float(py)));
        }
    }
    const Layer level1 = half(backdrop);
    const Layer level2 = half(level1);
    const Layer level3 = half(level2);

    Layer blurred(backdrop.width, backdrop.height);
    const float texelU = float(1 / card.width()), texelV = float(1 / card.height());
    for (int y = 0; y < blurred.height; ++y) {
        for (int x = 0; x < blurred.width; ++x) {
            const float u = (x + 0.5f) / float(blurred.width), v = (y + 0.5f) / float(blurred.height);
            const Texel a = around(level1, u, v, 3, texelU, texelV);
            const Texel b = around(level2, u, v, 4, texelU, texelV);
            const Texel c = around(level3, u, v, 5, texelU, texelV);
            Texel mixed;
            for (int i = 0; i < 4; ++i)
                mixed[i] = 0.2f * a[i] + 0.4f * b[i] + 0.4f * c[i];
            blurred.store(x, y, mixed);
        }
    }

    QImage out(blurred.width, blurred.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < blurred.height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < blurred.width; ++x) {
            const Texel &t = blurred.at(x, y);
            line[x] = qRgba(int(t[0]), int(t[1]), int(t[2]), int(t[3]));
        }
    }
    return out;
}

QString id(const QSize &window, const QRectF &card)
{
    auto number = [](qreal v) { return QString::number(v, 'g', 12); };
    return QStringLiteral("frost/%1x%2/%3,%4,%5,%6")
        .arg(window.width())
        .arg(window.height())
        .arg(number(card.x()), number(card.y()), number(card.width()), number(card.height()));
}

bool parseId(const QString &id, QSize *window, QRectF *card)
{
    static const QRegularExpression pattern(
        QStringLiteral("^frost/(\\d+)x(\\d+)/([-0-9.e]+),([-0-9.e]+),([-0-9.e]+),([-0-9.e]+)$"));
    const QRegularExpressionMatch m = pattern.match(id);
    if (!m.hasMatch())
        return false;
    bool ok = true;
    auto number = [&m, &ok](int i) {
        bool good = false;
        const double v = m.captured(i).toDouble(&good);
        ok = ok && good;
        return v;
    };
    const QSize w(int(number(1)), int(number(2)));
    const QRectF c(number(3), number(4), number(5), number(6));
    // A card of a sane size on a window of a sane size: the id comes from our own page.
    if (!ok || w.isEmpty() || w.width() > 16384 || w.height() > 16384 || c.width() <= 0 || c.height() <= 0 ||
        c.width() > w.width() || c.height() > w.height())
        return false;
    *window = w;
    *card = c;
    return true;
}

} // namespace LoginFirstFrost
