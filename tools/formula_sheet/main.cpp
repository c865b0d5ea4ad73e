// Draws FormulaSheet.qml (or LayoutSheet.qml) in a window of the given size, waits until every formula and
// picture has arrived, and saves a screenshot. The pictures come from a small server on
// loopback that serves a picture drawn here.
#include "platform/html/html_layout.h"
#include "platform/html/tex_renderer.h"
#include "platform/screen_util.h"
#include "tests/support/fake_service.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

// Draws text, which needs the fonts of a QGuiApplication, so main() calls it after creating one.
static QByteArray samplePicture()
{
    // A small diagram: a right triangle with its sides labelled.
    QImage image(360, 200, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before anything is drawn on it.
    image.fill(QColor(250, 250, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 120), 3));
    // The variables are not the letters drawn: a is the right-angled corner, labelled C, while b
    // is B and c is A. So side "a" runs along the bottom, "b" up the left, and "c" is the slope,
    // its label close to the midpoint (180, 100).
    const QPointF a(40, 170), b(320, 170), c(40, 30);
    p.drawPolygon(QPolygonF{a, b, c});
    // The mark of the right angle: a 20-pixel square whose lower left corner is the triangle's
    // corner at (40, 170).
    p.drawRect(QRectF(40, 150, 20, 20));
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setItalic(true);
    font.setPixelSize(24);
    p.setFont(font);
    p.drawText(QPointF(18, 190), QStringLiteral("C"));
    p.drawText(QPointF(326, 190), QStringLiteral("B"));
    p.drawText(QPointF(22, 28), QStringLiteral("A"));
    p.drawText(QPointF(170, 196), QStringLiteral("a"));
    p.drawText(QPointF(14, 105), QStringLiteral("b"));
    p.drawText(QPointF(190, 92), QStringLiteral("c"));
    // Ends the painting before save() reads the image.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

int main(int argc, char *argv[])
{
    // Has to come before the first QQuickWindow exists, here the one the engine loads.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Screenshot file"),
                                 QStringLiteral("file"), QStringLiteral("formula_sheet.png"));
    QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size"),
                                  QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    QCommandLineOption sheetOption(
        QStringLiteral("sheet"),
        QStringLiteral("formulas, or layout: a picture and small formulas in lines of text"),
        QStringLiteral("name"), QStringLiteral("formulas"));
    parser.addOption(outOption);
    parser.addOption(sizeOption);
    QCommandLineOption resizeOption(QStringLiteral("resize"),
                                    QStringLiteral("Size the running window is given once it has settled"),
                                    QStringLiteral("WxH"));
    parser.addOption(sheetOption);
    parser.addOption(resizeOption);
    parser.process(app);
    const QStringList size = parser.value(sizeOption).split(u'x');
    // Each side falls back on its own, as a missing or unreadable number becomes 0: "1280" gives
    // 1280 by 1080, and "0x720" gives 1920 by 720.
    const int width = size.value(0).toInt() > 0 ? size.value(0).toInt() : 1920;
    const int height = size.value(1).toInt() > 0 ? size.value(1).toInt() : 1080;
    // Set before the sheet loads, so whatever reads it during loading already sees the wanted
    // size.
    ScreenUtil::instance().setScreenSize(width, height);

    FakeService server;
    server.listen();
    const QByteArray picture = samplePicture();
    // Registered ahead of the folder path, which answers 404 for the other names under /pictures/.
    server.onPath(QStringLiteral("/pictures/triangle.png"),
                  [picture](const FakeService::Request &, FakeService::Exchange &exchange) {
                      exchange.reply(200, picture, "image/png");
                  });
    server.onPath(QStringLiteral("/pictures/"),
                  [](const FakeService::Request &, FakeService::Exchange &exchange) {
                      exchange.reply(404, "missing", "text/plain");
                  });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Set before load(), since bindings are evaluated while the sheet is created. The base ends in
    // a slash, so a bare file name can be appended.
    engine.rootContext()->setContextProperty(QStringLiteral("pictureBase"),
                                             server.baseUrl().toString() + QStringLiteral("/pictures/"));
    engine.setInitialProperties({{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
    // Started before loading, so the time limit and the time printed at the end include it.
    QElapsedTimer clock;
    clock.start();
    engine.load(QUrl(parser.value(sheetOption) == u"layout"
                         ? QStringLiteral("qrc:/formula_sheet/LayoutSheet.qml")
                         : QStringLiteral("qrc:/formula_sheet/FormulaSheet.qml")));
    // Null when the sheet failed to load or its root is not a window; both end with exit code 1.
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    window->show();

    const QString out = parser.value(outOption);
    QTimer poll;
    int settled = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // What the views show, without laying anything out here.
        const bool ready = TexRenderer::instance().isIdle() && HtmlLayout::allSettled();
        // Counts ready polls in a row. One poll that is not ready puts it back to 0, so a short
        // pause between two pieces of work does not pass for the end. Five polls 100 ms apart make
        // about half a second of quiet; after 30 seconds the shot is taken regardless.
        settled = ready ? settled + 1 : 0;
        if (settled < 5 && clock.elapsed() < 30000)
            return;
        if (parser.isSet(resizeOption)) {
            // Laid out for the first size; the shot is taken after the window grows or shrinks.
            const QStringList to = parser.value(resizeOption).split(u'x');
            // Once the window has the asked size this is false and the shot follows, so the resize
            // is not repeated. A value without two positive numbers, such as "800", is ignored.
            if (to.value(0).toInt() > 0 && to.value(1).toInt() > 0 &&
                window->size() != QSize(to[0].toInt(), to[1].toInt())) {
                ScreenUtil::instance().setScreenSize(to[0].toInt(), to[1].toInt());
                window->resize(to[0].toInt(), to[1].toInt());
                // The quiet polls are counted afresh for the new size, but the clock runs on, so
                // the 30 seconds cover both layouts.
                settled = 0;
                return;
            }
        }
        // Stopped first, so no later tick takes a second shot.
        poll.stop();
        const QImage shot = window->grabWindow();
        // The format follows the suffix of the file name; an unknown suffix makes the save fail,
        // and the exit code is then 1.
        const bool saved = shot.save(out);
        std::printf("%s %s after %lld ms\n", saved ? "saved" : "could not save", qPrintable(out),
                    clock.elapsed());
        QCoreApplication::exit(saved ? 0 : 1);
    });
    // The handler holds main()'s locals by reference, which is sound because exec() returns before
    // they go out of scope.
    poll.start(100);
    return app.exec();
}
