#include "components/lesson/gradient_border_painter.h"
#include "components/lesson/image_dialog_state.h"
#include "components/lesson/network_picture.h"
#include "platform/html/picture_loader.h"
#include "routes/navigator.h"
#include "tests/support/fake_service.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/quick_test_main.h"
#include "tests/support/test_env.h"
#include "tests/support/view_fixture.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

QImage painted(GradientBorderPainter &border, QSize size)
{
    border.setSize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    border.paint(&painter);
    return image;
}

bool transparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)))
                return false;
        }
    }
    return true;
}

QMatrix4x4 zoomAbout(QPointF p, qreal scale)
{
    QMatrix4x4 m;
    m.translate(float(p.x()), float(p.y()));
    m.scale(float(scale), float(scale));
    m.translate(float(-p.x()), float(-p.y()));
    return m;
}

bool near(const QMatrix4x4 &a, const QMatrix4x4 &b)
{
    for (int i = 0; i < 16; ++i) {
        if (qAbs(a.constData()[i] - b.constData()[i]) > 1e-4f)
            return false;
    }
    return true;
}

QString urlOf(const FakeService &service, const QString &path)
{
    QUrl url = service.baseUrl();
    url.setPath(path);
    return url.toString();
}

QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray hostQml = R"(
import QtQuick
import Kalvo
Window {
    width: 1280
    height: 720
    color: "black"
    RouteHost {
        anchors.fill: parent
        transitionDuration: 0
        focus: true
    }
}
)";

} // namespace

class TestAiGlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A view that warns in normal use is broken.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml:\\d+")));
        resetApplicationState();
        PictureLoader::instance().clear();
        _clock = std::make_unique<ManualScheduler>();
    }
    void cleanup()
    {
        resetApplicationState();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _clock.reset();
    }

    // On the border line (x = 1) and just inside it where only the glow reaches (x = 9): the
    // border's alpha is its colours' 20 % times the value; the glow joins above 0.1 at 0.6 x
    // the value.
    void border_data()
    {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<int>("borderAlpha");
        QTest::addColumn<bool>("glow");
        QTest::newRow("0 paints nothing") << 0.0 << 0 << false;
        QTest::newRow("below 0 paints nothing") << -0.3 << 0 << false;
        QTest::newRow("0.05 only the faint border") << 0.05 << 3 << false;
        QTest::newRow("0.1 still no glow") << 0.1 << 5 << false;
        QTest::newRow("0.5 border and glow") << 0.5 << 26 << true;
        QTest::newRow("1 at full") << 1.0 << 51 << true;
    }
    void border()
    {
        QFETCH(qreal, value);
        QFETCH(int, borderAlpha);
        QFETCH(bool, glow);
        GradientBorderPainter border;
        border.setAnimationValue(value);
        const QImage image = painted(border, QSize(300, 200));
        if (value <= 0) {
            QVERIFY(transparent(image));
            return;
        }
        const int inside = qAlpha(image.pixel(9, 100));
        QCOMPARE(inside > 0, glow);
        // The line's own alpha, less what the glow below it adds.
        const int line = qAlpha(image.pixel(1, 100));
        QVERIFY2(line >= borderAlpha - 1 && line <= borderAlpha + 1 + 2 * inside,
                 qPrintable(QStringLiteral("%1 for %2").arg(line).arg(borderAlpha)));
        // The middle stays clear; the colours run from pink at the top to cyan at the bottom.
        QCOMPARE(qAlpha(image.pixel(150, 100)), 0);
        const QColor top = QColor::fromRgba(image.pixel(150, 1));
        const QColor bottom = QColor::fromRgba(image.pixel(150, 198));
        QVERIFY(top.red() > top.green());
        QVERIFY(bottom.green() > bottom.red());
    }

    // The glow's strength follows the value: half at 0.5 of what it is at 1.
    void glowFollowsTheValue()
    {
        GradientBorderPainter border;
        border.setAnimationValue(1.0);
        const int full = qAlpha(painted(border, QSize(300, 200)).pixel(9, 100));
        border.setAnimationValue(0.5);
        const int half = qAlpha(painted(border, QSize(300, 200)).pixel(9, 100));
        QVERIFY(full > 4);
        QVERIFY2(qAbs(2 * half - full) <= 2, qPrintable(QStringLiteral("%1 vs %2").arg(half).arg(full)));
    }

    // The pictures are made for the size the item has: after a resize the border runs along
    // the new edges, not the old ones.
    void layersFollowTheSize()
    {
        GradientBorderPainter border;
        border.setAnimationValue(1.0);
        painted(border, QSize(200, 100));
        const QImage image = painted(border, QSize(300, 200));
        QVERIFY(qAlpha(image.pixel(298, 150)) > 0);
        QVERIFY(qAlpha(image.pixel(150, 198)) > 0);
        QCOMPARE(qAlpha(image.pixel(199, 50)), 0);
    }

    // On screen the layers are drawn in bands along the edges: what shows is what paint()
    // paints, the clear middle included.
    void drawnAsPainted()
    {
        ViewFixture view(R"(
import QtQuick
import Kalvo
Window {
    width: 400
    height: 300
    color: "black"
    GradientBorderPainter { objectName: "border"; x: 50; y: 50; width: 300; height: 200; animationValue: 1 }
}
)");
        QVERIFY(view.window);
        auto *border = view.find<GradientBorderPainter>(QStringLiteral("border"));
        QVERIFY(border);
        QImage expected(400, 300, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::black);
        {
            QPainter painter(&expected);
            painter.translate(50, 50);
            border->paint(&painter);
        }
        const QImage shot = view.window->grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QList<QPoint> points{{51, 150},  {59, 150},  {70, 150},  {54, 54},   {60, 60},  {200, 51},
                                   {200, 249}, {348, 150}, {340, 240}, {200, 150}, {120, 90}, {30, 150}};
        for (const QPoint &at : points) {
            const QColor a(shot.pixel(at));
            const QColor b(expected.pixel(at));
            const int difference =
                qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
            QVERIFY2(
                difference <= 3,
                qPrintable(
                    QStringLiteral("at %1,%2: %3 vs %4").arg(at.x()).arg(at.y()).arg(a.name(), b.name())));
        }
    }

    // A double tap zooms twofold about the pressed point, the next one returns to the
    // identity wherever it lands; without a press, about the origin.
    void doubleTap_data()
    {
        QTest::addColumn<QPointF>("tap");
        QTest::newRow("middle") << QPointF(640, 360);
        QTest::newRow("top left corner") << QPointF(0, 0);
        QTest::newRow("near the bottom right") << QPointF(1200, 700);
    }
    void doubleTap()
    {
        QFETCH(QPointF, tap);
        ImageDialogState zoom;
        zoom.setViewportSize(QSizeF(1280, 720));
        zoom.tapDown(tap);
        zoom.doubleTap();
        QVERIFY(zoom.isZoomed());
        QVERIFY(near(zoom.matrix(), zoomAbout(tap, 2)));
        QCOMPARE(zoom.matrix().map(tap), tap); // the tapped point stays where it is

        zoom.tapDown(QPointF(10, 700));
        zoom.doubleTap();
        QVERIFY(!zoom.isZoomed());
        QVERIFY(zoom.matrix().isIdentity());
    }
    void doubleTapWithoutAPress()
    {
        ImageDialogState zoom;
        zoom.doubleTap();
        QVERIFY(near(zoom.matrix(), zoomAbout(QPointF(), 2)));
    }

    // A pinch leaves the double tap's choice alone: after a pinch without a zoom the double
    // tap sets the twofold zoom about its point, replacing the pinch; after a pinch on a
    // zoomed picture it returns to the identity.
    void doubleTapAfterAPinch()
    {
        ImageDialogState zoom;
        zoom.setViewportSize(QSizeF(1280, 720));
        zoom.beginPinch(QPointF(400, 300));
        zoom.updatePinch(1.5, QPointF(420, 310));
        QVERIFY(!zoom.isZoomed());
        QCOMPARE(zoom.scale(), 1.5);
        // The picture's point under the fingers moved with them.
        QVERIFY(qAbs(zoom.matrix().map(QPointF(400, 300)).x() - 420) < 1e-3);

        zoom.tapDown(QPointF(900, 200));
        zoom.doubleTap();
        QVERIFY(zoom.isZoomed());
        QVERIFY(near(zoom.matrix(), zoomAbout(QPointF(900, 200), 2)));

        zoom.beginPinch(QPointF(640, 360));
        zoom.updatePinch(1.8, QPointF(640, 360));
        zoom.tapDown(QPointF(100, 100));
        zoom.doubleTap();
        QVERIFY(zoom.matrix().isIdentity());
    }

    // Pinch, wheel and drag stay within five times and the picture's own edges.
    void limits()
    {
        ImageDialogState zoom;
        zoom.setViewportSize(QSizeF(1000, 500));
        zoom.beginPinch(QPointF(500, 250));
        zoom.updatePinch(20, QPointF(500, 250));
        QCOMPARE(zoom.scale(), ImageDialogState::maxScale);
        zoom.updatePinch(0.01, QPointF(500, 250));
        QVERIFY(zoom.matrix().isIdentity()); // never smaller than it fits

        zoom.wheel(QPointF(250, 100), 3 * 120);
        QVERIFY(qAbs(zoom.scale() - std::pow(1.1, 3)) < 1e-9);
        QVERIFY((zoom.matrix().map(QPointF(250, 100)) - QPointF(250, 100)).manhattanLength() < 1e-3);
        zoom.wheel(QPointF(250, 100), -10 * 120);
        QVERIFY(zoom.matrix().isIdentity());

        zoom.tapDown(QPointF(500, 250));
        zoom.doubleTap();
        zoom.beginPan();
        zoom.updatePan(QPointF(100, 30));
        QCOMPARE(zoom.offset(), QPointF(-400, -220));
        zoom.updatePan(QPointF(5000, 5000));
        QCOMPARE(zoom.offset(), QPointF(0, 0));
        zoom.updatePan(QPointF(-5000, -5000));
        QCOMPARE(zoom.offset(), QPointF(-1000, -500));
    }

    // The viewer opens as a dialog route over the page. Its picture comes over http; a tap
    // closes it once the double-tap interval has passed, a double tap zooms about the tapped
    // point instead.
    void viewerOpensZoomsAndCloses()
    {
        FakeService service;
        QVERIFY(service.listen());
        service.onPath(QStringLiteral("/figure.png"),
                       [](const FakeService::Request &, FakeService::Exchange &ex) {
                           ex.reply(200, pngOf(QSize(400, 300), Qt::red), "image/png");
                       });
        ViewFixture view(hostQml);
        QVERIFY(view.window);
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("/")));
        const quint64 id = showImageDialog(urlOf(service, QStringLiteral("/figure.png")));
        QVERIFY(id);
        auto *picture = view.find<NetworkPicture>(QStringLiteral("picture"));
        QVERIFY(picture);
        QTRY_COMPARE(picture->status(), NetworkPicture::Ready);
        QCOMPARE(picture->pictureSize(), QSize(400, 300));
        QTRY_COMPARE(QColor(view.window->grabWindow().pixel(640, 360)), QColor(Qt::red));

        auto *zoomed = view.find(QStringLiteral("zoomed"));
        QTest::mouseClick(view.window, Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseClick(view.window, Qt::LeftButton, {}, QPoint(300, 200));
        _clock->advance(400ms);
        QVERIFY(Navigator::instance().isOpen(id));
        QCOMPARE(zoomed->mapToScene(QPointF(300, 200)), QPointF(300, 200));
        QCOMPARE(zoomed->mapToScene(QPointF(400, 300)), QPointF(500, 400));

        // The wheel zooms about the pointer, two fingers apart zoom about their middle.
        auto *zoom = view.find(QStringLiteral("viewer"))->parentItem()->findChild<ImageDialogState *>();
        QVERIFY(zoom);
        zoom->doubleTap(); // back to the identity
        QWheelEvent wheel(QPointF(200, 100), view.window->mapToGlobal(QPointF(200, 100)), QPoint(),
                          QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.window, &wheel);
        QVERIFY(qAbs(zoom->scale() - 1.21) < 1e-6);
        QVERIFY((zoomed->mapToScene(QPointF(200, 100)) - QPointF(200, 100)).manhattanLength() < 1e-3);
        zoom->doubleTap();
        zoom->doubleTap();
        QVERIFY(zoom->matrix().isIdentity());
        // Ours to delete: Qt only lists the device.
        const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
        QPointingDevice *touch = device.get();
        QTest::touchEvent(view.window, touch).press(0, QPoint(500, 300)).press(1, QPoint(700, 300));
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(10);
            QTest::touchEvent(view.window, touch)
                .move(0, QPoint(500 - 10 * step, 300))
                .move(1, QPoint(700 + 10 * step, 300));
        }
        QTest::touchEvent(view.window, touch).release(0, QPoint(400, 300)).release(1, QPoint(800, 300));
        QVERIFY2(zoom->scale() > 1.2, qPrintable(QString::number(zoom->scale())));
        QVERIFY((zoomed->mapToScene(QPointF(600, 300)) - QPointF(600, 300)).manhattanLength() < 2);
        QVERIFY(!zoom->isZoomed());
        _clock->advance(400ms);
        QVERIFY(Navigator::instance().isOpen(id)); // the fingers made no tap

        QTest::mouseClick(view.window, Qt::LeftButton, {}, QPoint(640, 360));
        _clock->advance(299ms);
        QVERIFY(Navigator::instance().isOpen(id));
        _clock->advance(1ms);
        QVERIFY(!Navigator::instance().isOpen(id));
    }

    // A picture that cannot be had shows the broken sign, and the close button still closes.
    void brokenPicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("local");
        QTest::newRow("not found") << "/missing.png" << false;
        QTest::newRow("not a picture") << "/text" << false;
        QTest::newRow("a file of this computer is never opened") << "/etc/hostname" << true;
    }
    void brokenPicture()
    {
        QFETCH(QString, path);
        QFETCH(bool, local);
        FakeService service;
        QVERIFY(service.listen());
        service.onPath(QStringLiteral("/text"), [](const FakeService::Request &, FakeService::Exchange &ex) {
            ex.reply(200, "no picture here", "image/png");
        });
        service.setFallback(
            [](const FakeService::Request &, FakeService::Exchange &ex) { ex.reply(404, "", "text/plain"); });
        ViewFixture view(hostQml);
        QVERIFY(view.window);
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("/")));
        const QString url = local ? QUrl::fromLocalFile(path).toString() : urlOf(service, path);
        const quint64 id = showImageDialog(url);
        auto *picture = view.find<NetworkPicture>(QStringLiteral("picture"));
        QVERIFY(picture);
        QTRY_COMPARE(picture->status(), NetworkPicture::Error);
        QVERIFY(view.find(QStringLiteral("broken"))->isVisible());
        QVERIFY(!view.find(QStringLiteral("loading"))->isVisible());
        if (local)
            QCOMPARE(service.requests().size(), 0);
        view.tap(view.find(QStringLiteral("closeButton")));
        QVERIFY(!Navigator::instance().isOpen(id));
    }

private:
    std::unique_ptr<ManualScheduler> _clock;
};

KALVO_QUICK_TEST_MAIN(TestAiGlow)
#include "tst_ai_glow.moc"
