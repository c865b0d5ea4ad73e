// The question view: HTML fragments with formulas, pictures, tables, links and a line
// limit, drawn through the QML view the pages use.
#include "platform/html/html_fragment.h"
#include "platform/html/html_layout.h"
#include "platform/html/html_segment_item.h"
#include "platform/html/picture_loader.h"
#include "platform/html/tex_engine.h"
#include "platform/html/tex_renderer.h"
#include "platform/screen_util.h"
#include "tests/support/fake_service.h"
#include "tests/support/test_env.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

namespace {

QByteArray pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Counts the pixels of an image close to a colour inside a rectangle.
int pixelsNear(const QImage &image, const QRect &rect, QColor color, int tolerance = 60)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < tolerance)
                ++n;
        }
    }
    return n;
}

} // namespace

class TstHtml : public QObject
{
    Q_OBJECT

private:
    QQmlEngine *_engine = nullptr;
    QQuickWindow *_window = nullptr;
    FakeService *_service = nullptr;

    // A SolutionHtmlWidget with the given properties, in the test window, laid out with every
    // formula and picture it waits for.
    QQuickItem *widget(const QString &properties, bool waitReady = true)
    {
        QQmlComponent component(_engine);
        component.setData(("import QtQuick\nimport Kalvo\nSolutionHtmlWidget {\n" + properties + "\n}\n").toUtf8(),
                          QUrl(QStringLiteral("qrc:/tst_html/Widget.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning() << component.errors();
            return nullptr;
        }
        item->setParentItem(_window->contentItem());
        item->setParent(_window);
        if (waitReady) {
            HtmlLayout *l = layoutOf(item);
            if (!QTest::qWaitFor([l] { return l->ready(); }, 20000))
                qWarning("the fragment did not get ready");
        }
        return item;
    }

    static HtmlLayout *layoutOf(QQuickItem *item) { return item->property("htmlLayout").value<HtmlLayout *>(); }

    QImage grab()
    {
        QCoreApplication::processEvents();
        return _window->grabWindow();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ScreenUtil::instance().setScreenSize(1920, 1080);
        _service = new FakeService(this);
        QVERIFY(_service->listen());
        _engine = new QQmlEngine(this);
        _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        _window = new QQuickWindow;
        _window->resize(1000, 700);
        _window->setColor(Qt::black);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }

    void cleanupTestCase()
    {
        delete _window;
    }

    void cleanup()
    {
        const auto children = _window->contentItem()->childItems();
        for (QQuickItem *child : children)
            delete child;
        _service->clearHandlers();
        _service->clearRequests();
        PictureLoader::instance().clear();
    }

    void debugSheet()
    {
        QQuickItem *w = widget(QStringLiteral("width: 600; html: \"一个分数 <tex>\\\\frac{1}{2}</tex> 在句中\"; color: \"white\"; fontFamily: \"Italic\""));
        QVERIFY(w);
        qDebug() << w->height() << w->width() << layoutOf(w)->segments();
        std::function<void(QQuickItem*, int)> dump = [&](QQuickItem *i, int d) { qDebug() << QString(d*2, ' ') << i << i->position() << i->size() << i->isVisible(); for (auto *c : i->childItems()) dump(c, d+1); };
        dump(w, 0);
        grab().save("/tmp/dbg/qml.png");
    }
};

QTEST_MAIN(TstHtml)
#include "tst_html.moc"
