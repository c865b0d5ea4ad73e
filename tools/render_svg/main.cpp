// Renders our SVG picture sources to the PNG files the views load:
//   render_svg <input.svg> <output.png> [scale]
// The PNG is the SVG's own size (its width and height), times the scale. A picture whose
// every pixel is opaque is written without an alpha channel: smaller, quicker to decode, and
// drawn as an opaque texture.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

static bool isOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: render_svg <input.svg> <output.png> [scale]\n");
        return 2;
    }
    const qreal scale = args.size() > 3 ? args.at(3).toDouble() : 1.0;
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_svg: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QSizeF size =
        renderer.viewBoxF().size().isEmpty() ? QSizeF(renderer.defaultSize()) : renderer.viewBoxF().size();
    const QSize pixels =
        (QSizeF(renderer.defaultSize()).isEmpty() ? size : QSizeF(renderer.defaultSize())).toSize() * scale;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                               QPainter::TextAntialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    if (isOpaque(image))
        image = image.convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QFileInfo(args.at(2)).absolutePath());
    if (!image.save(args.at(2), "PNG")) {
        std::fprintf(stderr, "render_svg: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
