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
#include <QDir>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes a one-colour PNG in memory, used as the body of a service reply. Its pixel size is what a
// layout should report for the picture, such as 40 by 30.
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
    // Keeps the loops within the image; a rectangle wholly outside gives an empty one and a count
    // of 0.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences and must stay below the
            // tolerance; alpha is ignored. Against pure red with the default of 60, (230, 20, 10)
            // is 55 away and counts, (220, 20, 10) is 65 away and does not.
            if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) +
                    qAbs(c.blue() - color.blue()) <
                tolerance)
                ++n;
        }
    }
    return n;
}

} // namespace

// The tests share one window, one QML engine and one local service, and cleanup() empties the
// window and the service between them. What cleanup() does not reset, such as the screen size or
// the limits and hook of TexRenderer, is restored by the test that changes it. The kept results of
// HtmlLayout are not cleared either, so a test that needs a layout to really run calls
// clearCache() itself.
class TstHtml : public QObject
{
    Q_OBJECT

private:
    // The engine and the service are children of the test object. The window has no parent and is
    // deleted in cleanupTestCase(), while the engine that made its items still lives.
    QQmlEngine *_engine = nullptr;
    QQuickWindow *_window = nullptr;
    FakeService *_service = nullptr;

    // A SolutionHtmlWidget with the given properties in the test window, once every formula
    // and picture it waits for has arrived.
    QQuickItem *widget(const QVariantMap &properties, bool waitReady = true)
    {
        QQmlComponent component(_engine);
        // The source is compiled from memory; the URL only serves as its base and as the name in
        // error messages.
        component.setData("import QtQuick\nimport Kalvo\nSolutionHtmlWidget {}\n",
                          QUrl(QStringLiteral("qrc:/tst_html/Widget.qml")));
        // White on the window's black is the default, so a test can tell its own colour from one
        // that was not passed on.
        QVariantMap initial{{QStringLiteral("color"), QColor(Qt::white)},
                            {QStringLiteral("fontFamily"), QStringLiteral("Italic")}};
        // Values given by the caller replace the defaults of the same name.
        initial.insert(properties);
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(initial));
        // The QML errors are printed here, and the null makes the caller's QVERIFY fail.
        if (!item) {
            qWarning() << component.errors();
            return nullptr;
        }
        // The two parents do different things: the QObject parent owns the item, the parent item
        // makes it part of the scene. Without the second it would never be drawn or receive a
        // click.
        item->setParent(_window);
        item->setParentItem(_window->contentItem());
        // Waiting runs the event loop, through which formulas and pictures arrive. Running out of
        // time only warns, so the failure shows up in the checks of the calling test. Tests that
        // look at an unfinished state pass false for `waitReady`.
        if (waitReady && !QTest::qWaitFor([item] { return layoutOf(item)->ready(); }, 20000))
            qWarning("the fragment did not get ready");
        return item;
    }

    // Every parameter of `from` set on `to`.
    static void copyParams(HtmlLayout *from, HtmlLayout *to)
    {
        // Starts at the properties the class itself declares, which leaves out QObject's
        // objectName. Results such as the height are read-only and are skipped by the isWritable()
        // test, so a parameter added to the layout is copied without a change here as long as it
        // is a writable property.
        const QMetaObject *meta = from->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.isWritable())
                property.write(to, property.read(from));
        }
    }

    // Gives null when the item has no such property or it holds another type; callers use the
    // result unchecked after they have checked the item.
    static HtmlLayout *layoutOf(QQuickItem *item)
    {
        return item->property("htmlLayout").value<HtmlLayout *>();
    }

    // Pending events are handled first, so that changes already posted to the items are in the
    // picture.
    QImage grab()
    {
        QCoreApplication::processEvents();
        return _window->grabWindow();
    }

    // Every item drawn under `item`, however it was made.
    static QList<QQuickItem *> itemsUnder(QQuickItem *item)
    {
        // Goes depth first, each child followed by what lies under it, and leaves out `item`
        // itself. It follows the visual tree, so items made by a delegate are found too.
        QList<QQuickItem *> out;
        for (QQuickItem *child : item->childItems())
            out << child << itemsUnder(child);
        return out;
    }

    // Window coordinates of a point in the widget's column.
    static QPoint toWindow(QQuickItem *item, QPointF point) { return item->mapToScene(point).toPoint(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The sp and w units scale with this width. The pixel sizes the tests expect, such as 22,
        // 24 and 300, hold at 1920, so it is set before a widget is made.
        ScreenUtil::instance().setScreenSize(1920, 1080);
        _service = new FakeService(this);
        QVERIFY(_service->listen());
        _engine = new QQmlEngine(this);
        _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        _window = new QQuickWindow;
        _window->resize(1000, 700);
        _window->setColor(Qt::black);
        _window->show();
        // Grabs and clicks need a window that is really showing.
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }

    void cleanupTestCase() { delete _window; }

    void cleanup()
    {
        // Works on a copy of the list, because each delete takes the item out of the window's own
        // one.
        const auto children = _window->contentItem()->childItems();
        for (QQuickItem *child : children)
            delete child;
        // Handlers can hold references to locals of the test that has just returned, as the one in
        // pictureLoadingShowsARing() does, so none may stay for the next test.
        _service->clearHandlers();
        _service->clearRequests();
        // Without this a picture loaded in one test could be shown in the next without a request.
        PictureLoader::instance().clear();
    }

    // Cutting at tables keeps every piece well formed and in order.
    void splitsAtTables_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QList<bool>>("tables");
        QTest::newRow("no table") << "<div>甲<b>乙</b></div>" << QStringList{"<div>甲<b>乙</b></div>"}
                                  << QList<bool>{false};
        // The tags open at a cut are closed in the piece before it and opened again in the piece
        // after it, in the same order, so the bold of the outer tag holds in all three.
        QTest::newRow("text around a table, tags reopened")
            << "<div><b>前<table><tr><td>1</td></tr></table>后</b></div>"
            << QStringList{"<div><b>前</b></div>", "<div><b><table><tr><td>1</td></tr></table></b></div>",
                           "<div><b>后</b></div>"}
            << QList<bool>{false, true, false};
        // Only the outermost table makes a cut; the inner one stays part of its cell.
        QTest::newRow("nested table stays inside")
            << "<div><table><tr><td><table><tr><td>x</td></tr></table></td></tr></table></div>"
            << QStringList{"<div><table><tr><td><table><tr><td>x</td></tr></table></td></tr></table></div>"}
            << QList<bool>{true};
        // With no end tag the table takes all that is left, the closing div included. The missing
        // end tag is then added, and after it the one for the reopened div, which is why "</div>"
        // appears twice.
        QTest::newRow("unclosed table runs to the end")
            << "<div>前<table><tr><td>1</td></tr></div>"
            << QStringList{"<div>前</div>", "<div><table><tr><td>1</td></tr></div></table></div>"}
            << QList<bool>{false, true};
    }
    void splitsAtTables()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, pieces);
        QFETCH(QList<bool>, tables);
        const auto segments = HtmlFragment::splitTables(html);
        QStringList got;
        QList<bool> gotTables;
        for (const auto &segment : segments) {
            got << segment.html;
            gotTables << segment.table;
        }
        QCOMPARE(got, pieces);
        QCOMPARE(gotTables, tables);
    }

    void extractsFormulas()
    {
        QStringList formulas;
        // The tag is found in either case and the entities inside it are decoded, so "a &lt; b"
        // reaches the engine as "a < b". In the text each formula becomes an image whose source is
        // its index in the list.
        const QString out = HtmlFragment::extractFormulas(
            QStringLiteral("若<TEX>a &lt; b</TEX>，则<tex>\\frac{1}{2}</tex>成立"), &formulas);
        QCOMPARE(formulas, (QStringList{"a < b", "\\frac{1}{2}"}));
        QCOMPARE(out, QStringLiteral("若<img src=\"kalvo-tex:0\">，则<img src=\"kalvo-tex:1\">成立"));
    }

    void emptyFragmentDrawsNothing()
    {
        QQuickItem *w = widget({{"html", QString()}, {"width", 400}});
        QVERIFY(w);
        // Nothing to draw means no segment at all, not one empty line of text height.
        QCOMPARE(w->height(), 0.0);
        QCOMPARE(layoutOf(w)->segmentCount(), 0);
        QCOMPARE(layoutOf(w)->implicitWidth(), 0.0);
    }

    // A fraction in a sentence sits between its words on their baseline, in the caller's
    // colour and family.
    void formulaInlineOnTheBaseline()
    {
        const QColor red(255, 0, 0);
        QQuickItem *w = widget(
            {{"html", QStringLiteral("甲乙 <tex>\\frac{a}{b}</tex> 丙丁")}, {"width", 600}, {"color", red}});
        QVERIFY(w);
        HtmlLayout *l = layoutOf(w);
        QCOMPARE(l->lineCount(), 1);
        QCOMPARE(l->segmentDocument(0)->defaultFont().family(), QStringLiteral("Italic"));
        const QImage shot = grab();
        const auto boxes = l->formulaBoxes();
        QCOMPARE(boxes.size(), 1);
        const auto box = boxes.first();
        QCOMPARE(box.state, QStringLiteral("ok"));
        // The box has to reach to both sides of the baseline; a box standing on it would pass the
        // checks below with the fraction too high.
        QVERIFY(box.rect.top() < box.baseline && box.rect.bottom() > box.baseline); // a fraction has depth
        // Where it was drawn, its baseline is the text's.
        QVERIFY2(qAbs(box.drawnBaseline - box.baseline) < 0.6,
                 qPrintable(QString::number(box.drawnBaseline - box.baseline)));

        QTextDocument *doc = l->segmentDocument(0);
        const QTextBlock block = doc->begin();
        const QTextLine line = block.layout()->lineAt(0);
        const QString text = doc->toPlainText();
        // The position behind 乙 is one past its index, so this is the right edge of the word
        // before the formula; the next line takes the left edge of the one after it.
        const qreal beforeEnd = line.cursorToX(text.indexOf(u'乙') + 1);
        const qreal afterStart = line.cursorToX(text.indexOf(u'丙'));
        QVERIFY(box.rect.left() >= beforeEnd && box.rect.right() <= afterStart);
        // Asks for the baseline at a character beyond the formula, which shows that formula and
        // text share one line and one baseline.
        QVERIFY(qAbs(l->baselineAt(0, text.indexOf(u'丙')) - box.baseline) < 0.01);

        // toAlignedRect() rounds outwards, so the pixels at the edge of the box are counted as
        // well.
        const QRect onScreen = QRectF(w->mapToScene(box.rect.topLeft()), box.rect.size()).toAlignedRect();
        QVERIFY(pixelsNear(shot, onScreen, red) > 10);
        // White is the default colour in widget(), so a formula that missed the caller's red would
        // be found here.
        QCOMPARE(pixelsNear(shot, onScreen, Qt::white, 30), 0);
    }

    // A formula that cannot be parsed, or that is too big to try, shows the reason as text;
    // the rest of the fragment draws as usual.
    void badFormulaShowsItsMessage_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing brace") << "\\frac{1}{"
                                       << "Missing close brace";
        QTest::newRow("unknown command") << "\\foo"
                                         << "Undefined control sequence \\foo";
        // The macro expands to itself; it is stopped by the engine's count of substitutions and
        // need not wait for the time limit.
        QTest::newRow("runaway macro") << "\\def\\a{\\a}\\a"
                                       << "maximum macro substitution count exceeded";
        // One character more than is allowed, so the row follows the constant if that changes.
        QTest::newRow("too long") << QString(TexEngine::maxLength + 1, u'x') << "TeX input too long";
        // The braces are balanced, so the depth is the only thing wrong with the input.
        QTest::newRow("too deep") << QString(TexEngine::maxDepth + 1, u'{') +
                                         QString(TexEngine::maxDepth + 1, u'}')
                                  << "TeX input nested too deeply";
        // These pairs nest without a single brace, so the depth has to be counted for them as
        // well.
        QTest::newRow("deep \\left") << QStringLiteral("\\left(").repeated(40) +
                                            QStringLiteral("\\right)").repeated(40)
                                     << "TeX input nested too deeply";
    }
    void badFormulaShowsItsMessage()
    {
        QFETCH(QString, tex);
        QFETCH(QString, message);
        QQuickItem *w = widget(
            {{"html", QStringLiteral("前文 <tex>%1</tex> 后文 <tex>x^2</tex>").arg(tex.toHtmlEscaped())},
             {"width", 800}});
        QVERIFY(w);
        HtmlLayout *l = layoutOf(w);
        // The message stands in the text itself, in the place of the formula, with the words
        // before and after it kept.
        const QString text = l->plainText();
        QVERIFY2(text.contains(message), qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("前文 ")));
        QVERIFY(text.contains(QStringLiteral(" 后文 ")));
        const auto boxes = l->formulaBoxes();
        // A failed formula leaves no box behind, so the only box has to be that of x^2.
        QCOMPARE(boxes.size(), 1); // the good one still draws
        QCOMPARE(boxes.first().source, QStringLiteral("x^2"));
    }

    // Without a size the text is 22.sp and a formula follows the text around it; with a
    // size both take it.
    void sizes_data()
    {
        QTest::addColumn<QVariant>("fontSize");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("textPixels");
        QTest::addColumn<bool>("formulaFollowsSpan");
        QTest::newRow("absent") << QVariant() << 1920 << 22 << true;
        // 22 * 1280 / 1920 is 14.67, which is rounded to 15.
        QTest::newRow("absent, small window") << QVariant() << 1280 << 15 << true;
        QTest::newRow("given") << QVariant(30) << 1920 << 30 << false;
    }
    void sizes()
    {
        QFETCH(QVariant, fontSize);
        QFETCH(int, screenWidth);
        QFETCH(int, textPixels);
        QFETCH(bool, formulaFollowsSpan);
        // The height goes with the width at 16 to 9, so 1280 gives 720.
        ScreenUtil::instance().setScreenSize(screenWidth, screenWidth * 9 / 16);
        QVariantMap properties{
            {"html", QStringLiteral("<tex>x</tex> 与 <span style=\"font-size:60px\"><tex>x</tex></span>")},
            {"width", 800}};
        // An invalid value stands for a caller that sets no size at all; the property is then left
        // out rather than set to something empty.
        if (fontSize.isValid())
            properties.insert("fontSize", fontSize);
        // The guard also runs when a failed check returns early, so the small screen does not leak
        // into later tests.
        auto restore = qScopeGuard([] { ScreenUtil::instance().setScreenSize(1920, 1080); });
        QQuickItem *w = widget(properties);
        QVERIFY(w);
        HtmlLayout *l = layoutOf(w);
        QCOMPARE(l->segmentDocument(0)->defaultFont().pixelSize(), textPixels);
        const auto boxes = l->formulaBoxes();
        QCOMPARE(boxes.size(), 2);
        // Both boxes hold the same x, so their heights compare as the font sizes do. Following the
        // span they should be about 60 / 22 = 2.73 apart, and the check asks for more than 90% of
        // that, 2.45. With a size of 30 given, the span has no effect and the ratio is 1.
        const qreal ratio = boxes[1].rect.height() / boxes[0].rect.height();
        if (formulaFollowsSpan)
            QVERIFY2(ratio > 60.0 / textPixels * 0.9, qPrintable(QString::number(ratio)));
        else
            QVERIFY2(qAbs(ratio - 1) < 0.01, qPrintable(QString::number(ratio)));
    }

    // A tall formula on the first line is drawn wholly inside its fragment: nothing of its
    // top is cut off by the fragment's own edge, at either window size.
    void formulaTopInsideFragment_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::addColumn<int>("screenWidth");
        // At 1280 and 1366 the text size of 22 becomes 14.67 and 15.65 before rounding, so these
        // widths bring in fractions that 1920 does not.
        for (int width : {1920, 1280, 1366}) {
            QTest::addRow("fraction, %d", width) << QStringLiteral("\\frac{1002}{1003}") << width;
            QTest::addRow("power, %d", width) << QStringLiteral("1002^{1003}") << width;
            QTest::addRow("root, %d", width) << QStringLiteral("1002\\sqrt{1003}") << width;
        }
    }
    void formulaTopInsideFragment()
    {
        QFETCH(QString, tex);
        QFETCH(int, screenWidth);
        ScreenUtil::instance().setScreenSize(screenWidth, screenWidth * 9 / 16);
        auto restore = qScopeGuard([] { ScreenUtil::instance().setScreenSize(1920, 1080); });
        QQuickItem *w = widget({{"html", QStringLiteral("<tex>%1</tex> 的值").arg(tex)}, {"width", 600}});
        QVERIFY(w);
        const auto boxes = layoutOf(w)->formulaBoxes();
        QCOMPARE(boxes.size(), 1);
        const auto box = boxes.first();
        // The formula may be drawn with its baseline a little off the one laid out, and its top
        // moves along. With the box top at 0, the baseline at 20 and drawn at 19.5, the drawn top
        // is -0.5 and the upper edge would be lost, although the box itself looks right.
        const qreal drawnTop = box.drawnBaseline - (box.baseline - box.rect.top());
        const qreal rounding = 1.0 / 32; // line metrics are kept in 64ths of a pixel
        QVERIFY2(box.rect.top() >= -rounding && drawnTop >= -rounding,
                 qPrintable(QStringLiteral("top %1, drawn at %2").arg(box.rect.top()).arg(drawnTop)));
        // The same rule for the lower end: the fragment's height has to take in the whole box.
        QVERIFY(box.rect.bottom() <= layoutOf(w)->height() + rounding);
    }

    void cachedFormulaIsReadyAtOnce()
    {
        const QString html = QStringLiteral("缓存 <tex>\\sqrt{2}+\\frac{3}{7}</tex>");
        // Waits for the conversion, so the result is there for the second widget.
        QVERIFY(widget({{"html", html}, {"width", 500}}));
        // No event loop runs between making this widget and asking it, so being ready can only
        // come from what is already converted.
        QQuickItem *again = widget({{"html", html}, {"width", 500}}, false);
        QVERIFY(again);
        QVERIFY(layoutOf(again)->ready());
        QCOMPARE(layoutOf(again)->formulaBoxes().first().state, QStringLiteral("ok"));
    }

    void pictureWithoutSourceTakesNoSpace()
    {
        QQuickItem *w = widget({{"html", QStringLiteral("前<img>后")}, {"width", 500}});
        QVERIFY(w);
        const auto boxes = layoutOf(w)->pictureBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().state, QStringLiteral("none"));
        // The state differs from "failed": no icon is shown, the words close up, and the service
        // is not asked.
        QCOMPARE(boxes.first().rect.size(), QSizeF(0, 0));
        QVERIFY(_service->requests().isEmpty());
    }

    // A picture that cannot be had shows the broken-image icon, 24.sp, in the text colour;
    // only http and https are ever asked for.
    void brokenPicture_data()
    {
        // "%1" in a source stands for the address of the service; the rows without it are used as
        // they are.
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("requested");
        QTest::newRow("not found") << "%1/pictures/missing.png" << true;
        QTest::newRow("not a picture") << "%1/pictures/text.png" << true;
        // This row and the two below it are turned down for their kind of address, before a
        // request is made.
        QTest::newRow("local file") << "file:///etc/hostname" << false;
        QTest::newRow("resource") << "qrc:/assets/images/app_icon.png" << false;
        QTest::newRow("relative") << "/pictures/x.png" << false;
    }
    void brokenPicture()
    {
        QFETCH(QString, src);
        QFETCH(bool, requested);
        // The reply says 200 and image/png while its body is text, so the failure has to come from
        // decoding and not from the status or the type.
        _service->onPath(QStringLiteral("/pictures/text.png"),
                         [](const FakeService::Request &, FakeService::Exchange &e) {
                             e.reply(200, "not a picture", "image/png");
                         });
        _service->onPath(QStringLiteral("/pictures/"),
                         [](const FakeService::Request &, FakeService::Exchange &e) {
                             e.reply(404, "missing", "text/plain");
                         });
        const QColor green(132, 255, 165);
        QQuickItem *w = widget(
            {{"html", QStringLiteral("图<img src=\"%1\">完")
                          .arg(QString(src).replace(QStringLiteral("%1"), _service->baseUrl().toString()))},
             {"width", 500},
             {"color", green}});
        QVERIFY(w);
        const auto boxes = layoutOf(w)->pictureBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().state, QStringLiteral("failed"));
        // The icon's 24.sp is 24 pixels at the screen width set in initTestCase().
        QCOMPARE(boxes.first().rect.size(), QSizeF(24, 24));
        QCOMPARE(!_service->requests().isEmpty(), requested);
        const QRect onScreen =
            QRectF(w->mapToScene(boxes.first().rect.topLeft()), boxes.first().rect.size()).toAlignedRect();
        // The icon is drawn in the caller's green; 20 pixels are enough to tell a drawn icon from
        // an empty box.
        QVERIFY(pixelsNear(grab(), onScreen, green) > 20);
    }

    // No file that a picture names is ever opened, not even to size it before the picture is
    // placed: a pipe that nobody writes to would hold the layout for good.
    void pictureSourceIsNeverOpenedAsAFile()
    {
        QTemporaryDir dir;
        const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("picture.png")));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        // A kept result would answer without laying anything out, and the test would prove
        // nothing.
        HtmlLayout::clearCache();
        HtmlLayout l;
        l.setAvailableWidth(300);
        l.setHtml(QStringLiteral("图<img src=\"%1\">完").arg(QFile::decodeName(pipe)));
        // The answer is stored and checked only further down. A check that failed here would
        // return with a layout thread still stuck in opening the pipe. Opening the pipe for
        // writing with O_NONBLOCK does not wait: it fails when nobody reads, and otherwise lets
        // the reader go on.
        const bool settled = QTest::qWaitFor([&] { return l.settled(); }, 5000);
        // A layout thread that opened the pipe goes on once a writer comes and goes.
        if (const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK); writer >= 0)
            ::close(writer);
        QVERIFY(settled);
        QCOMPARE(l.pictureBoxes().first().state, QStringLiteral("failed"));
    }

    // A loaded picture takes its own size; a tap on it reports its URL once.
    void pictureTap()
    {
        // The handler sends 40 by 30 pixels, and the box is expected to have that size unscaled,
        // as it fits the width of 500.
        _service->onPath(QStringLiteral("/pictures/blue.png"),
                         [](const FakeService::Request &, FakeService::Exchange &e) {
                             e.reply(200, pngBytes(40, 30, Qt::blue), "image/png");
                         });
        const QString url = _service->baseUrl().toString() + QStringLiteral("/pictures/blue.png");
        QQuickItem *w = widget({{"html", QStringLiteral("看图<img src=\"%1\">").arg(url)}, {"width", 500}});
        QVERIFY(w);
        const auto boxes = layoutOf(w)->pictureBoxes();
        QCOMPARE(boxes.first().state, QStringLiteral("loaded"));
        QCOMPARE(boxes.first().rect.size(), QSizeF(40, 30));
        // The signal is named as a string because QQuickItem, the type at hand here, has no member
        // of that name to point to.
        QSignalSpy taps(w, SIGNAL(imageTap(QString)));
        MessageCapture log;
        // Draws a frame, so that the items stand in their places before the click is sent.
        grab();
        QTest::mouseClick(_window, Qt::LeftButton, {}, toWindow(w, boxes.first().rect.center()));
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.first().first().toString(), url);
        QVERIFY(log.contains(QStringLiteral("Ontap image: ") + url));
        // A tap on the text next to it is no tap on the picture.
        QTest::mouseClick(_window, Qt::LeftButton, {}, toWindow(w, QPointF(5, boxes.first().baseline - 5)));
        // The second click was 5 pixels from the left edge and a little above the baseline, where
        // the words before the picture stand.
        QCOMPARE(taps.size(), 1);
    }

    void pictureLoadingShowsARing()
    {
        // The handler takes the request without answering, which keeps the picture loading for as
        // long as the test wants. The exchange belongs to the service, and a QPointer turns null
        // if it is deleted.
        QList<QPointer<FakeService::Exchange>> held;
        _service->onPath(
            QStringLiteral("/pictures/slow.png"),
            [&held](const FakeService::Request &, FakeService::Exchange &e) { held.append(&e); });
        const QString url = _service->baseUrl().toString() + QStringLiteral("/pictures/slow.png");
        // Must not wait for the widget to be ready: it cannot be until the reply further down.
        QQuickItem *w =
            widget({{"html", QStringLiteral("<img src=\"%1\">").arg(url)}, {"width", 500}}, false);
        QVERIFY(w);
        QTRY_COMPARE(held.size(), 1);
        HtmlLayout *l = layoutOf(w);
        QVERIFY(!l->ready());
        // The segment's description lists the pictures still on their way, and the view makes its
        // rings from what the layout tells.
        const QVariantList loading = l->segments().first().toMap().value("loading").toList();
        QCOMPARE(loading.size(), 1);
        QCOMPARE(l->progress(url), -1.0); // no total known yet
        // The ring is a QML type, for which there is no C++ class to cast to. The class name made
        // for it contains the type's name, so that is what is looked for.
        auto rings = [w] {
            int n = 0;
            for (QQuickItem *item : itemsUnder(w))
                n += QString::fromLatin1(item->metaObject()->className())
                             .contains(QLatin1String("LoadingRing"))
                         ? 1
                         : 0;
            return n;
        };
        // The ring's item may be made only on a later turn of the event loop.
        QTRY_COMPARE(rings(), 1);
        held.first()->reply(200, pngBytes(20, 20, Qt::red), "image/png");
        QTRY_VERIFY(l->ready());
        QCOMPARE(l->pictureBoxes().first().state, QStringLiteral("loaded"));
    }

    // A link is shown but opens nothing; a press on plain text goes to what lies below.
    void linksOpenNothing()
    {
        int opened = 0;
        struct Handler : QObject
        {
            int *count;
            Q_INVOKABLE void open(const QUrl &) { ++*count; }
        } handler;
        handler.count = &opened;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &handler, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &handler, "open");

        // This area is made before the widget and so lies under it, as later siblings are on top.
        // A press that the widget lets through arrives here and is counted.
        QQmlComponent below(_engine);
        below.setData("import QtQuick\nMouseArea { width: 500; height: 200; property int clicks: 0; "
                      "onClicked: clicks++ }",
                      QUrl());
        auto *area = qobject_cast<QQuickItem *>(below.create());
        area->setParent(_window);
        area->setParentItem(_window->contentItem());
        QQuickItem *w = widget(
            {{"html",
              QStringLiteral("去看 <a href=\"https://example.com/x\">这里</a> 的说明，普通文字在这里。")},
             {"width", 500}});
        QVERIFY(w);
        // Renders once so that the clicks below meet items already in place.
        grab();
        HtmlLayout *l = layoutOf(w);
        QTextDocument *doc = l->segmentDocument(0);
        const QTextLine line = doc->begin().layout()->lineAt(0);
        const QString text = doc->toPlainText();
        const qreal y = line.y() + line.height() / 2;
        // Four pixels past the left edge of the character and halfway down the line, which is on
        // the character and not on the border to its neighbour.
        const QPointF onLink(line.cursorToX(text.indexOf(u'这')) + 4, y);
        const QPointF onText(line.cursorToX(text.indexOf(u'普')) + 4, y);
        // Makes sure the point really is on the link, as a click beside it would also leave the
        // link unopened.
        QCOMPARE(l->linkAt(0, onLink), QStringLiteral("https://example.com/x"));

        MessageCapture log;
        QTest::mouseClick(_window, Qt::LeftButton, {}, toWindow(w, onLink));
        QVERIFY(log.contains(QStringLiteral("Opening https://example.com/x...")));
        // The widget keeps a press on a link for itself, so the area below counts nothing until
        // the click on plain text.
        QCOMPARE(area->property("clicks").toInt(), 0);
        QTest::mouseClick(_window, Qt::LeftButton, {}, toWindow(w, onText));
        QCOMPARE(area->property("clicks").toInt(), 1);
        QCOMPARE(opened, 0);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // What a view shows is laid out on the layout threads, never by the UI thread: it is
    // the layout that the same parameters give when made here, also when the width
    // changes while a layout is still running; a result made for the old width is dropped.
    void viewShowsTheLayoutThreadsResult_data()
    {
        QTest::addColumn<QString>("html");
        // 0 means that the widget is made at its final width; otherwise it starts at this one and
        // is narrowed while its layout runs.
        QTest::addColumn<qreal>("firstWidth");
        QTest::addColumn<qreal>("width");
        QTest::newRow("text") << QStringLiteral("一段没有公式的文字，换行以后还有一段。<br>第二行") << 0.0
                              << 300.0;
        QTest::newRow("formulas")
            << QStringLiteral("已知 <tex>f(x)=\\frac{2x+1}{x-3}</tex>，求 <tex>\\sqrt{x^2+1}</tex> 的值。")
            << 0.0 << 260.0;
        QTest::newRow("narrowed while laid out")
            << QStringLiteral("题目的文字足够长，在窄的地方需要换行，在宽的地方不需要。").repeated(6) << 900.0
            << 240.0;
        QTest::newRow("narrowed, with a formula")
            << QStringLiteral("已知 <tex>\\vec{a}\\cdot\\vec{b}=0</tex>，且题目的文字足够长，需要换行。")
            << 900.0 << 240.0;
        QTest::newRow("table") << QStringLiteral("表：<table><tr><td>1</td><td>2</td></tr></table>完") << 0.0
                               << 500.0;
    }
    void viewShowsTheLayoutThreadsResult()
    {
        QFETCH(QString, html);
        QFETCH(qreal, firstWidth);
        QFETCH(qreal, width);
        // Forces the layout to be made by the threads and not taken from an earlier row.
        HtmlLayout::clearCache();
        // Not waited for, since the narrowing has to happen before the first layout is shown.
        QQuickItem *w = widget({{"html", html}, {"width", firstWidth > 0 ? firstWidth : width}}, false);
        QVERIFY(w);
        HtmlLayout *shown = layoutOf(w);
        if (firstWidth > 0) {
            // Narrowed once a layout for the first width runs (or, on a fast machine, is done).
            QTRY_VERIFY_WITH_TIMEOUT(HtmlLayout::jobsInFlight() > 0 || shown->property("ready").toBool(),
                                     20000);
            w->setWidth(width);
        }
        // The shown layout is read through its properties here and below. `here` is asked by its
        // getters right after its parameters are set, with no turn of the event loop between, so
        // its answers are made in this thread.
        QTRY_VERIFY_WITH_TIMEOUT(shown->property("ready").toBool(), 20000);

        // The same parameters, laid out here.
        HtmlLayout::clearCache();
        // The cache was cleared just before this; otherwise this layout could be given the
        // threads' own result, which would then be compared with itself.
        HtmlLayout here;
        // Copies the writable properties and leaves the results out, so both layouts start from
        // equal parameters.
        const QMetaObject *meta = shown->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.isWritable())
                property.write(&here, property.read(shown));
        }
        // Confirms that the new width arrived before the results are compared.
        QCOMPARE(here.availableWidth(), width);
        QCOMPARE(shown->property("height").toReal(), here.height());
        QCOMPARE(w->height(), here.height());
        QCOMPARE(shown->property("lineCount").toInt(), here.lineCount());
        QCOMPARE(shown->property("segments").toList(), here.segments());
        // A segment's picture may be narrower than its box, as it is cut to its longest line, but
        // not wider. Half a pixel is left for rounding.
        for (int i = 0; i < here.segmentCount(); ++i)
            QVERIFY(shown->segmentImage(i).deviceIndependentSize().width() <=
                    here.segmentRect(i).width() + 0.5);
    }

    // A segment's picture is cut to the end of its longest line; whatever the fragment
    // draws still falls inside it.
    void segmentPictureKeepsAllItDraws_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("align");
        // Whether the picture should come out narrower than the 600 pixels available.
        QTest::addColumn<bool>("cut");
        QTest::newRow("short text") << QStringLiteral("短短一行") << int(Qt::AlignLeft) << true;
        // Slanted letters can lean out past the point where the line is said to end, so a cut
        // exactly there would shave them.
        QTest::newRow("slanted end") << QStringLiteral("<i>fff</i> <i>Wyf</i>") << int(Qt::AlignLeft) << true;
        QTest::newRow("formula at the end")
            << QStringLiteral("答案 <tex>\\frac{a^2}{b_1}</tex>。") << int(Qt::AlignLeft) << true;
        QTest::newRow("lines of two lengths")
            << QStringLiteral("第一行比较长一些，<br>短") << int(Qt::AlignLeft) << true;
        // In this row and the ones after it the ink does not start at the left, or it spans the
        // width, so the picture has to keep the full 600.
        QTest::newRow("centred") << QStringLiteral("居中的文字") << int(Qt::AlignHCenter) << false;
        QTest::newRow("right") << QStringLiteral("靠右的文字") << int(Qt::AlignRight) << false;
        QTest::newRow("a centred paragraph")
            << QStringLiteral("左边<p align=\"center\">居中</p>") << int(Qt::AlignLeft) << false;
        // The background runs to the end of the paragraph's box, far past its two characters.
        QTest::newRow("a paragraph on a background")
            << QStringLiteral("<p style=\"background-color:#345\">底色</p>") << int(Qt::AlignLeft) << false;
        QTest::newRow("a rule") << QStringLiteral("上<hr>下") << int(Qt::AlignLeft) << false;
    }
    void segmentPictureKeepsAllItDraws()
    {
        QFETCH(QString, html);
        QFETCH(int, align);
        QFETCH(bool, cut);
        HtmlLayout layout;
        layout.setHtml(html);
        layout.setColor(Qt::white);
        layout.setFontFamily(QStringLiteral("Italic"));
        layout.setTextAlign(align);
        layout.setAvailableWidth(600);
        QTRY_VERIFY_WITH_TIMEOUT(layout.ready(), 20000);
        QCOMPARE(layout.segmentCount(), 1);
        // Both images are brought to one format, so that equal pixels have equal values.
        const QImage picture = layout.segmentImage(0).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!picture.isNull());
        QVERIFY2((picture.width() < 600) == cut,
                 qPrintable(QString::number(picture.width()) + " " + layout.plainText()));

        // The whole width, drawn as the picture is.
        const QRectF box = layout.segmentRect(0);
        // The box may have a fraction of a pixel at its end; rounding up keeps a column and a row
        // for it.
        QImage whole(qCeil(box.width()), qCeil(box.height()), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        QPainter painter(&whole);
        // The hints decide how the edges are blended. With other ones than the picture was painted
        // with, the comparison pixel by pixel would fail at the outlines of the letters.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        layout.paintSegment(0, &painter);
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        QCOMPARE(picture.height(), whole.height());
        int ink = 0;
        // Inside the picture's width the two drawings must agree in each pixel. To the right of it
        // the full drawing must be wholly transparent, which shows that the cut took nothing away.
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb pixel = whole.pixel(x, y);
                ink += qAlpha(pixel) > 0;
                if (x >= picture.width())
                    QVERIFY2(qAlpha(pixel) == 0,
                             qPrintable(QStringLiteral("drawn at %1,%2, past the picture's %3")
                                            .arg(x)
                                            .arg(y)
                                            .arg(picture.width())));
                else if (picture.pixel(x, y) != pixel)
                    QFAIL(qPrintable(QStringLiteral("the picture differs at %1,%2").arg(x).arg(y)));
            }
        }
        // Two empty images would agree as well, so something must have been drawn.
        QVERIFY(ink > 0);
    }

    // A conversion that the watchdog stops while the engine could not run (a busy machine)
    // is a wait, not a failure: it is tried again once nothing else waits, with the longer
    // limit, and again while it still cannot run; formulas asked for after it go first.
    void stalledFormulaIsTriedAgain()
    {
        // Neither formula is used elsewhere in these tests, so neither has a finished conversion
        // waiting.
        const QString slow = QStringLiteral("\\frac{7}{9}+\\sqrt{11}");
        const QString quick = QStringLiteral("\\frac{5}{13}");
        // The hook does not run on this thread; the lock guards the list it writes while the test
        // reads it.
        QMutex mutex;
        QList<int> stalled; // the tries that were held up
        // The first try gets 80 ms and a repeated one 300, short enough for a test and restored
        // afterwards.
        TexRenderer::setLimits(80, 300);
        // Tries are counted from 0. The slow formula is held on tries 0 and 1 and let through on
        // the next, while the quick one is not touched.
        TexRenderer::setTryHook([&](const QString &tex, int attempt, const std::function<bool()> &stopped) {
            if (tex != slow || attempt > 1)
                return;
            {
                QMutexLocker lock(&mutex);
                stalled << attempt;
            }
            // Sleeping uses hardly any processor time, and that is what marks this as a wait. The
            // hook in runawayFormulaFailsAfterItsTime() spins instead.
            while (!stopped()) // off the processor, as when other programs have it
                QThread::msleep(2);
        });
        // The hook refers to locals of this test, so it has to be gone before they are. The guard
        // is declared after them and therefore runs first.
        auto restore = qScopeGuard([] {
            TexRenderer::setTryHook({});
            TexRenderer::setLimits(TexRenderer::firstLimitMs, TexRenderer::retryLimitMs);
        });
        // Set up before the widget exists, so that the first delivery is seen too.
        QSignalSpy delivered(&TexRenderer::instance(), &TexRenderer::pictureReady);
        // Asked for from the end: the slow one first.
        QQuickItem *w = widget(
            {{"html", QStringLiteral("快 <tex>%1</tex> 慢 <tex>%2</tex>").arg(quick, slow)}, {"width", 600}},
            false);
        QVERIFY(w);
        HtmlLayout *l = layoutOf(w);
        // The lambda is called anew on each round of the wait and takes the lock only for that
        // moment.
        QTRY_VERIFY([&] {
            QMutexLocker lock(&mutex);
            return !stalled.isEmpty();
        }());
        // At least one try has been held up by now, and that alone must not put a message in the
        // text.
        QVERIFY(!l->plainText().contains(QStringLiteral("took too long")));

        QTRY_VERIFY_WITH_TIMEOUT(l->ready(), 20000);
        const auto boxes = l->formulaBoxes();
        QCOMPARE(boxes.size(), 2);
        for (const auto &box : boxes)
            QCOMPARE(box.state, QStringLiteral("ok"));
        QVERIFY(!l->plainText().contains(QStringLiteral("took too long")));
        // Try 0 ran into the short limit and try 1 into the long one. That the formula is there
        // all the same shows that a third try followed.
        QCOMPARE(stalled, (QList<int>{0, 1}));
        // Each delivered once, the quick one first.
        QStringList order;
        // The signal's first argument ends with the formula's source, which is enough to tell the
        // two apart.
        for (const auto &signal : delivered)
            order << (signal.first().toString().endsWith(slow) ? QStringLiteral("slow")
                                                               : QStringLiteral("quick"));
        // Although it was asked for first, the slow formula has to let the quick one pass while it
        // waits for its next try.
        QCOMPARE(order, (QStringList{"quick", "slow"}));
    }

    // A conversion that keeps the engine working past the first limit, also when it is tried
    // again with the longer one, fails for what it is: its message stands in its place.
    void runawayFormulaFailsAfterItsTime()
    {
        const QString runaway = QStringLiteral("\\sqrt{\\frac{17}{19}}");
        QMutex mutex;
        QList<int> tries;
        TexRenderer::setLimits(60, 200);
        TexRenderer::setTryHook([&](const QString &tex, int attempt, const std::function<bool()> &stopped) {
            // The formula is held on each of its tries, so no later one can save it.
            if (tex != runaway)
                return;
            {
                QMutexLocker lock(&mutex);
                tries << attempt;
            }
            // Spins without a pause, so the try uses up processor time and counts as work rather
            // than as a wait.
            while (!stopped()) {
            } // on the processor all the while
        });
        auto restore = qScopeGuard([] {
            TexRenderer::setTryHook({});
            TexRenderer::setLimits(TexRenderer::firstLimitMs, TexRenderer::retryLimitMs);
        });
        QQuickItem *w =
            widget({{"html", QStringLiteral("前文 <tex>%1</tex> 后文").arg(runaway)}, {"width", 600}}, false);
        QVERIFY(w);
        HtmlLayout *l = layoutOf(w);
        QTRY_VERIFY_WITH_TIMEOUT(l->ready(), 20000);
        // Being ready includes having failed: the layout is complete once the message has taken
        // the formula's place.
        QVERIFY2(l->plainText().contains(QStringLiteral("TeX input took too long")),
                 qPrintable(l->plainText()));
        QVERIFY(l->plainText().endsWith(QStringLiteral(" 后文")));
        QMutexLocker lock(&mutex);
        // The first try is number 0 and at least one more must follow before the failure stands.
        // The exact number is left open, as a try that hardly got the processor may be repeated.
        QVERIFY2(tries.size() >= 2 && tries.first() == 0 && tries.last() > 0,
                 qPrintable(QDebug::toString(tries)));
    }

    // A line that Qt tried an object on and then broke before it keeps only its own height:
    // the object's room is taken once, on its own line. The text with a break of its own
    // before the object is laid out the same.
    void wrappedObjectTakesItsRoomOnce_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<qreal>("width");
        // The picture is 300 wide and fits the 310 by itself, but not behind the five characters
        // before it, so the line has to break there.
        QTest::newRow("picture") << "<img src=\"%1/pictures/wide.png\">" << 310.0;
        QTest::newRow("tall formula")
            << "<tex>\\frac{\\frac{1}{2}}{\\frac{3}{4}}+\\frac{\\frac{5}{6}}{\\frac{7}{8}}</tex>" << 125.0;
    }
    void wrappedObjectTakesItsRoomOnce()
    {
        QFETCH(QString, object);
        QFETCH(qreal, width);
        _service->onPath(QStringLiteral("/pictures/wide.png"),
                         [](const FakeService::Request &, FakeService::Exchange &e) {
                             e.reply(200, pngBytes(300, 180, Qt::green), "image/png");
                         });
        // Only the picture row contains "%1"; the formula is left as it is.
        object.replace(QStringLiteral("%1"), _service->baseUrl().toString());
        const QString before = QStringLiteral("看看这张图");
        const QString after = QStringLiteral(" 把量对应上。");
        QQuickItem *wrapped = widget({{"html", before + object + after}, {"width", width}});
        // The reference has a break written into it, so the object never gets tried on the first
        // line at all.
        QQuickItem *broken =
            widget({{"html", before + QStringLiteral("<br>") + object + after}, {"width", width}});
        QVERIFY(wrapped && broken);
        HtmlLayout *l = layoutOf(wrapped);
        HtmlLayout *reference = layoutOf(broken);
        // One row gives a picture and the other a formula. Joining the two lists lets the same
        // checks serve both.
        const auto boxes = l->pictureBoxes() + l->formulaBoxes();
        const auto referenceBoxes = reference->pictureBoxes() + reference->formulaBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(referenceBoxes.size(), 1);
        QVERIFY(boxes.first().state == QStringLiteral("loaded") ||
                boxes.first().state == QStringLiteral("ok"));
        // Room taken twice must be clearly visible in the heights, which a low object would not
        // ensure.
        QVERIFY2(boxes.first().rect.height() > 60, "the object is taller than a line of text");

        // "图" stands on a line of text height, and the object right under it.
        const qreal textLine = 1.6 * l->textPixelSize();
        // The last character before the object has index 5 - 1 = 4. If the first line had kept the
        // object's height, its baseline would lie far below the bound.
        const qreal firstBaseline = l->baselineAt(0, int(before.size()) - 1);
        QVERIFY2(firstBaseline < textLine, qPrintable(QString::number(firstBaseline)));
        QVERIFY(boxes.first().rect.top() > firstBaseline);
        // With 22 pixel text the object must start above 36.2, so no gap of its own height is left
        // over it.
        QVERIFY2(boxes.first().rect.top() < textLine + 1,
                 qPrintable(QString::number(boxes.first().rect.top())));
        QVERIFY(qAbs(firstBaseline - reference->baselineAt(0, int(before.size()) - 1)) < 0.5);
        QVERIFY(qAbs(boxes.first().rect.top() - referenceBoxes.first().rect.top()) < 0.5);
        QVERIFY2(qAbs(l->height() - reference->height()) < 0.5,
                 qPrintable(QStringLiteral("%1 against %2").arg(l->height()).arg(reference->height())));
        // The item takes over the height of the layout, so a height counted twice would also push
        // down what follows the widget.
        QCOMPARE(wrapped->height(), l->height());
    }

    // Inline CSS that cannot be parsed is told, with each of its faults, and the element is
    // drawn without it; CSS that parses is used and not told.
    void faultyInlineCss_data()
    {
        QTest::addColumn<QString>("css");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("good") << "color: #ff0000; font-weight: bold" << QStringList();
        QTest::newRow("good, quoted family and comment")
            << "color: #ff0000; /* red */ font-family: 'Noto Sans'" << QStringList();
        // Columns count from 1 and name the character that was not expected: "color" fills 1 to 5,
        // the blank is 6 and "#" is 7.
        QTest::newRow("missing colon")
            << "color #ff0000" << QStringList{"column 7: expected \":\" after \"color\", found \"#\""};
        // Reading goes on after the next ";", so the second fault is told as well. "font-size"
        // ends at 25, "4" is at 27, and the lone ":" is at 33.
        QTest::newRow("two faults") << "color: #ff0000; font-size 40px; : 3"
                                    << QStringList{
                                           "column 27: expected \":\" after \"font-size\", found \"4\"",
                                           "column 33: expected a property name, found \":\""};
        QTest::newRow("no value") << "color: #ff0000; font-size: ;"
                                  << QStringList{"column 28: expected a value for \"font-size\""};
        // For something left open the column is that of its start, here the "(", and not the end
        // of the text. The rows for the string and the comment follow the same rule.
        QTest::newRow("bracket left open")
            << "color: rgb(255, 0, 0" << QStringList{"column 11: \"(\" not closed"};
        QTest::newRow("brace") << "color: #ff0000 }" << QStringList{"column 16: unexpected \"}\""};
        QTest::newRow("string left open")
            << "color: #ff0000; font-family: 'Noto" << QStringList{"column 30: string not closed"};
        QTest::newRow("comment left open")
            << "color: #ff0000 /* red" << QStringList{"column 16: comment not closed"};
    }
    void faultyInlineCss()
    {
        QFETCH(QString, css);
        QFETCH(QStringList, messages);
        QCOMPARE(HtmlFragment::cssErrors(css), messages);

        // The capture has to begin before the widget is made, because the faults are logged while
        // the fragment is read.
        MessageCapture log;
        QQuickItem *w =
            widget({{"html", QStringLiteral("甲<span style=\"%1\">红</span>乙").arg(css.toHtmlEscaped())},
                    {"width", 400}});
        QVERIFY(w);
        // Matching a list against an expression needs the whole line to fit it, hence the ".*" at
        // the end.
        const QStringList lines = log.lines();
        const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("css that errored: .*")));
        if (messages.isEmpty())
            QCOMPARE(first, qsizetype(-1));
        else
            QCOMPARE(
                lines.mid(first, 2 + messages.size()),
                QStringList({QStringLiteral("css that errored: ") + css, QStringLiteral("error messages:")}) +
                    messages);

        QTextDocument *doc = layoutOf(w)->segmentDocument(0);
        const int at = int(doc->toPlainText().indexOf(u'红'));
        QTextCursor cursor(doc);
        // A cursor reports the format of the character before it, so it has to stand behind the
        // one that is asked about.
        cursor.setPosition(at + 1);
        // Text without a colour of its own has no foreground set and is drawn in the widget's
        // white.
        const QColor drawn = cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush)
                                 ? cursor.charFormat().foreground().color()
                                 : QColor(Qt::white);
        // One fault drops the whole attribute. In the row with two faults "color: #ff0000" is
        // correct in itself, and the character must still not be red.
        QCOMPARE(drawn == QColor(255, 0, 0), messages.isEmpty());
    }

    void lineLimitEndsWithAnEllipsis()
    {
        const QString text =
            QStringLiteral("这是一段很长的题目解析文字，含有公式 <tex>\\frac{1}{2}</tex> 和更多的内容。")
                .repeated(8);
        // The same text without a limit shows that it really takes more lines than the two allowed
        // and that the flag is not simply set on long texts.
        QQuickItem *full = widget({{"html", text}, {"width", 400}});
        QQuickItem *cut = widget({{"html", text}, {"width", 400}, {"maxLines", 2}});
        QVERIFY(full && cut);
        HtmlLayout *l = layoutOf(cut);
        QVERIFY(layoutOf(full)->lineCount() > 4);
        QVERIFY(!layoutOf(full)->truncated());
        QCOMPARE(l->lineCount(), 2);
        QVERIFY(l->truncated());
        QVERIFY(l->plainText().endsWith(QStringLiteral("…")));
        // The height has to follow the lines that are left, so that no empty room stays below the
        // ellipsis.
        QVERIFY(cut->height() < full->height() / 2);
        QVERIFY(l->plainText().startsWith(QStringLiteral("这是一段很长的题目")));
    }

    // A streamed answer grows by pieces at its end, a turn of the event loop apart, while
    // layouts run. What it shows at the end is what the whole text laid out at once shows,
    // pixel for pixel.
    void streamedTextEndsAsLaidOutAtOnce_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("maxLines");
        const QString sentence = QStringLiteral("第一步：把已知条件代入，两条直角边的平方和等于斜边的平方，");
        // 140 lines are far more than the text needs, so only the last row meets its limit.
        QTest::newRow("text") << (sentence + QStringLiteral("<br>")).repeated(6) << 140;
        QTest::newRow("formulas")
            << (sentence + QStringLiteral("<tex>a_{1}^2+b_{1}^2=c_{1}^2</tex>，再检查。")).repeated(4) << 140;
        QTest::newRow("table in between")
            << sentence +
                   QStringLiteral(
                       "<table><tr><th>甲</th><th>乙</th></tr><tr><td>1</td><td>2</td></tr></table>") +
                   sentence
            << 140;
        QTest::newRow("line limit") << sentence.repeated(8) << 3;
    }
    void streamedTextEndsAsLaidOutAtOnce()
    {
        QFETCH(QString, html);
        QFETCH(int, maxLines);
        HtmlLayout::clearCache();
        HtmlLayout streamed;
        streamed.setFontFamily(QStringLiteral("Italic"));
        streamed.setAvailableWidth(320);
        streamed.setMaxLines(maxLines);
        int shown = 0;
        // Counts the changes with something to show, to prove further down that the text was
        // visible while it grew and not only at its end.
        connect(&streamed, &HtmlLayout::layoutChanged, this,
                [&] { shown += streamed.shownSegmentCount() > 0; });
        // Two characters at a time cut through tags and formulas, so half a "<tex>" or an open
        // table is laid out on the way and must leave no trace in the end.
        for (qsizetype n = 2; n < html.size(); n += 2) {
            streamed.setHtml(html.left(n));
            QCoreApplication::processEvents();
        }
        // The loop stops before the full length, so the complete text is always set here.
        streamed.setHtml(html);
        QTRY_VERIFY_WITH_TIMEOUT(streamed.settled(), 20000);
        QVERIFY(shown > 1); // shown while it grew

        // The second layout has to be worked out afresh, or it could be given the streamed one's
        // result.
        HtmlLayout::clearCache();
        HtmlLayout once;
        copyParams(&streamed, &once);
        // Ready without a wait: the formulas were converted for the streamed layout, and the rest
        // is laid out when it is asked for.
        QVERIFY(once.ready());
        // The shown values describe what is on view, made by the layout threads. The plain getters
        // of `once` give the layout of its present parameters.
        QCOMPARE(streamed.shownHeight(), once.height());
        QCOMPARE(streamed.shownLineCount(), once.lineCount());
        QCOMPARE(streamed.shownTruncated(), once.truncated());
        QCOMPARE(streamed.shownImplicitWidth(), once.implicitWidth());
        QCOMPARE(streamed.shownSegments(), once.segments());
        QCOMPARE(streamed.plainText(), once.plainText());
        for (int i = 0; i < once.segmentCount(); ++i)
            QVERIFY2(streamed.segmentImage(i) == once.segmentImage(i),
                     qPrintable(QStringLiteral("segment %1").arg(i)));
    }

    // Text appended to a long fragment repaints only the bands of its picture that change: the
    // ones above are the very pictures shown before, so the view uploads nothing for them.
    void appendedTextSharesItsFinishedBands()
    {
        // Long enough to be painted in more than two bands, which is checked below; with a single
        // band there would be nothing to share.
        const QString text =
            QStringLiteral("第一步：把已知条件代入，两条直角边的平方和等于斜边的平方，<tex>x^2</tex>。<br>")
                .repeated(24);
        HtmlLayout::clearCache();
        HtmlLayout l;
        l.setFontFamily(QStringLiteral("Italic"));
        l.setAvailableWidth(320);
        l.setHtml(text);
        QTRY_VERIFY_WITH_TIMEOUT(l.settled(), 20000);
        // Taken as a copy, since the next layout replaces the list inside `l`. The copied images
        // also keep their data, and with it their keys, alive for the comparison.
        const std::vector<HtmlLayout::Tile> before = l.segmentTiles(0);
        QVERIFY(before.size() > 2);
        l.setHtml(text + QStringLiteral("再检查"));
        QTRY_VERIFY_WITH_TIMEOUT(l.settled(), 20000);
        const std::vector<HtmlLayout::Tile> &after = l.segmentTiles(0);
        QVERIFY(after.size() >= before.size());
        // Leaves out the last band, which the new text falls into. Equal keys mean the very same
        // image data; a band painted again with equal pixels would have another key.
        for (size_t i = 0; i + 1 < before.size(); ++i)
            QVERIFY2(after[i].image.cacheKey() == before[i].image.cacheKey(), qPrintable(QString::number(i)));
        QVERIFY(after.back().image.cacheKey() != before.back().image.cacheKey());
    }

    // A fragment of many bands is drawn as its picture is, seams and all, wherever it stands.
    void viewDrawsEveryBand_data()
    {
        QTest::addColumn<qreal>("y");
        QTest::newRow("on a pixel") << 10.0;
        // Half a pixel off, rows are blended with their neighbours, and a seam between two bands
        // would show as a faint line.
        QTest::newRow("between pixels") << 10.5;
    }
    void viewDrawsEveryBand()
    {
        QFETCH(qreal, y);
        // On a background, so that the rows at the seams have something on them.
        const QString html =
            QStringLiteral("<p style=\"background-color:#3a6\">%1</p>")
                .arg(QStringLiteral("第一步：把已知条件代入，两条直角边的平方和等于斜边的平方。<br>")
                         .repeated(8));
        QQuickItem *w = widget({{"html", html}, {"width", 600}});
        QVERIFY(w);
        w->setY(y);
        const HtmlLayout *shown = layoutOf(w);
        QVERIFY(shown->segmentTiles(0).size() > 2);
        // The whole picture has to be on the window, as the rows outside it would not be in the
        // grab.
        QVERIFY(shown->segmentImage(0).height() < _window->height() - 20);
        // The picture drawn the same way in one piece.
        QQmlComponent component(_engine);
        // Smooth like the view's own drawing, so that both are blended alike between pixels.
        component.setData("import QtQuick\nImage { smooth: true }\n",
                          QUrl(QStringLiteral("qrc:/tst_html/One.qml")));
        const QImage picture = shown->segmentImage(0);
        const QString file = QDir::temp().filePath(QStringLiteral("tst_html_bands.png"));
        QVERIFY(picture.save(file));
        // Has to be grabbed before the widget is hidden to make room for the single picture in the
        // same place.
        const QImage withBands = grab();
        w->setVisible(false);
        // The file has the same name in both rows, so caching is off; otherwise the second row
        // could be shown the picture of the first.
        std::unique_ptr<QQuickItem> one(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"source", QUrl::fromLocalFile(file)}, {"y", y}, {"cache", false}})));
        QVERIFY(one);
        one->setParentItem(_window->contentItem());
        QTRY_COMPARE(one->property("status").toInt(), 1); // Image.Ready
        const QImage inOnePiece = grab();
        // Only removed once the image is loaded and grabbed.
        QFile::remove(file);
        // At 10.5 the picture touches rows from 10 on, and qCeil() gives 11. The extra row at the
        // bottom makes sure that the last, partly covered one is compared too.
        const QRect area(0, 0, picture.width(), qCeil(y) + picture.height() + 1);
        QCOMPARE(withBands.copy(area), inOnePiece.copy(area));
    }

    // Text appended while a layout runs does not throw that layout away: it is shown, then
    // the text as it is by then is laid out. A layout for a width that changed meanwhile is
    // never shown.
    void layoutUnderWayIsShownWhenTextIsAppended_data()
    {
        QTest::addColumn<bool>("narrowed");
        QTest::newRow("appended") << false;
        QTest::newRow("appended and narrowed") << true;
    }
    void layoutUnderWayIsShownWhenTextIsAppended()
    {
        QFETCH(bool, narrowed);
        const QString first =
            QStringLiteral("题目的文字足够长，在窄的地方需要换行，<tex>\\frac{1}{2}</tex>。").repeated(60);
        const QString more = QStringLiteral("<br>二<br>三<br>四");
        HtmlLayout::clearCache();
        // Tells how many lines the first text takes, and has its formulas converted beforehand, so
        // the layout below is not held up by them.
        HtmlLayout alone; // lines of the first text by itself
        alone.setFontFamily(QStringLiteral("Italic"));
        alone.setAvailableWidth(400);
        alone.setHtml(first);
        QTRY_VERIFY_WITH_TIMEOUT(alone.ready(), 20000); // formulas converted
        const int firstLines = alone.lineCount();
        // Drops the result just made for the same text and width, which `l` would otherwise show
        // at once with no job to interrupt.
        HtmlLayout::clearCache();
        QTRY_COMPARE_WITH_TIMEOUT(HtmlLayout::jobsInFlight(), 0, 20000); // none but the one below

        HtmlLayout l;
        l.setFontFamily(QStringLiteral("Italic"));
        l.setAvailableWidth(400);
        struct Shown
        {
            // What one change put on view: its number of lines and the width of its first segment,
            // by which the two texts and the two widths are told apart.
            int lines;
            qreal width;
        };
        QList<Shown> shown;
        connect(&l, &HtmlLayout::layoutChanged, this, [&] {
            // Changes that come while nothing is shown yet are left out.
            if (l.shownSegmentCount() > 0)
                shown.append({l.shownLineCount(), l.shownSegments().first().toMap().value("width").toReal()});
        });
        l.setHtml(first);
        QElapsedTimer waited;
        waited.start();
        // Turns the event loop only until a job has started and stops there, so that the text is
        // changed while that job is under way. The 60 repeats make it a long one.
        while (HtmlLayout::jobsInFlight() == 0 && waited.elapsed() < 20000)
            QCoreApplication::processEvents();
        QVERIFY(HtmlLayout::jobsInFlight() > 0);
        // If the first result were already on view, the text below would not be appended during a
        // layout.
        QVERIFY(shown.isEmpty());
        // Changed before the text is, so the running job is out of date in its width as well.
        if (narrowed)
            l.setAvailableWidth(250);
        l.setHtml(first + more);
        QTRY_VERIFY_WITH_TIMEOUT(l.settled(), 20000);
        QVERIFY(!shown.isEmpty());
        if (narrowed) {
            // The result made for 400 must not appear even for a moment, so each change on the way
            // is checked and not only the last.
            for (const Shown &s : std::as_const(shown))
                QCOMPARE(s.width, 250.0);
        } else {
            // The first thing on view is the running layout of the old text. The end has three
            // lines more, one for each break in the appended piece.
            QCOMPARE(shown.first().lines, firstLines);
            QCOMPARE(shown.last().lines, firstLines + 3);
        }
    }

    // The texts a streamed fragment passes through once it grows are not kept for views made
    // again; the last one is, once its view goes.
    void streamedPrefixesAreNotKept()
    {
        const QString html =
            QStringLiteral("第一步：把已知条件代入，<tex>x^2</tex>，两条直角边的平方和等于斜边的平方。")
                .repeated(3);
        HtmlLayout::clearCache();
        // Held by a pointer so that it can be let go before the last check, which is about what
        // stays behind.
        auto streamed = std::make_unique<HtmlLayout>();
        streamed->setFontFamily(QStringLiteral("Italic"));
        streamed->setAvailableWidth(300);
        for (qsizetype n = 2; n < html.size(); n += 2) {
            streamed->setHtml(html.left(n));
            QTRY_VERIFY_WITH_TIMEOUT(streamed->settled(), 20000); // each prefix laid out and shown
        }
        streamed->setHtml(html);
        QTRY_VERIFY_WITH_TIMEOUT(streamed->settled(), 20000);

        // A separate holder of the parameters, because views are still made from them after the
        // streamed one is gone.
        HtmlLayout params;
        copyParams(streamed.get(), &params);
        // Makes a new view for a text and asks it straight away. With no turn of the event loop in
        // between, it can be settled only if the result was kept.
        auto madeAgain = [&](const QString &text) {
            auto view = std::make_unique<HtmlLayout>();
            copyParams(&params, view.get());
            view->setHtml(text);
            return view->settled(); // taken from the kept results at once
        };
        // The text has 132 characters, so these are 4, 66 and 130: an early, a middle and the last
        // prefix. All are even, so each was laid out by the loop above.
        for (qsizetype n : {qsizetype(4), html.size() / 2, html.size() - 2})
            QVERIFY2(!madeAgain(html.left(n)), qPrintable(QString::number(n)));
        // The last result is handed over when its view goes, so the view has to be destroyed
        // before asking for it.
        streamed.reset();
        QVERIFY(madeAgain(html));
    }

    // A narrow table is widened to 300.w; header cells bold and centred on faint white;
    // every cell ruled in the text colour. A wide one scrolls sideways in its box.
    void tables()
    {
        const QColor yellow(255, 220, 0);
        QQuickItem *w = widget(
            {{"html",
              QStringLiteral(
                  "表：<table><tr><th>甲</th><th>乙</th></tr><tr><td>1</td><td>2</td></tr></table>完")},
             {"width", 800},
             {"color", yellow}});
        QVERIFY(w);
        HtmlLayout *l = layoutOf(w);
        // The text before, the table and the text after are segments of their own; the table is
        // number 1.
        QCOMPARE(l->segmentCount(), 3);
        QVERIFY(l->segmentIsTable(1));
        QCOMPARE(l->segmentRect(1).width(), 300.0);
        QVERIFY(l->plainText().startsWith(QStringLiteral("表：")));
        QVERIFY(l->plainText().endsWith(QStringLiteral("完")));
        QTextDocument *doc = l->segmentDocument(1);
        QTextTable *table = nullptr;
        // Takes the first of the frames that is a table.
        for (QTextFrame *frame : doc->rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable *>(frame);
        QVERIFY(table);
        // With collapsed borders neighbouring cells share one line, so a border of 1 on each cell
        // does not add up to 2.
        QVERIFY(table->format().borderCollapse());
        const QTextTableCell th = table->cellAt(0, 0);
        const QTextTableCell td = table->cellAt(1, 1);
        QCOMPARE(th.firstCursorPosition().charFormat().fontWeight(), 700);
        QCOMPARE(th.firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(td.firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        const QColor headerBackground = th.format().background().color();
        QCOMPARE(headerBackground.rgb() & 0xffffff, 0xffffffu);
        // 51 of 255 is a fifth, the faint white.
        QCOMPARE(headerBackground.alpha(), 51);
        // The background belongs to the cell alone. Set on the characters too, the half-clear
        // white would be laid twice behind them and show as a brighter patch.
        QCOMPARE(th.firstCursorPosition().charFormat().background().style(), Qt::NoBrush);
        QCOMPARE(td.format().background().style(), Qt::NoBrush);
        // Header and ordinary cells carry the same ruling and padding.
        for (const QTextTableCell &cell : {th, td}) {
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            QCOMPARE(f.topBorder(), 1.0);
            QCOMPARE(f.leftBorder(), 1.0);
            QCOMPARE(f.bottomBorderBrush().color(), yellow);
            QCOMPARE(f.topPadding(), 4.0);
        }
        // The table's rules are drawn in the text colour.
        const QRectF tableBox = l->segmentRect(1);
        const QRect onScreen = QRectF(w->mapToScene(tableBox.topLeft()), tableBox.size()).toAlignedRect();
        QVERIFY(pixelsNear(grab(), onScreen, yellow, 40) > 300);

        QString wide = QStringLiteral("<table><tr>");
        // Thirty columns are far more than 320 pixels can hold, which the content width below
        // confirms.
        for (int i = 0; i < 30; ++i)
            wide += QStringLiteral("<td>第%1列</td>").arg(i);
        wide += QStringLiteral("</tr></table>");
        QQuickItem *narrow = widget({{"html", wide}, {"width", 320}});
        QVERIFY(narrow);
        HtmlLayout *nl = layoutOf(narrow);
        const QVariantMap info = nl->segments().first().toMap();
        // The box keeps to the width available while its content is wider, so the page itself is
        // not stretched.
        QCOMPARE(info.value("width").toReal(), 320.0);
        QVERIFY(info.value("contentWidth").toReal() > 1000);
        // The class behind Flickable is private to Qt Quick, so it is found by name and used as a
        // plain item.
        QQuickItem *flickable = nullptr;
        for (QQuickItem *item : itemsUnder(narrow))
            if (item->inherits("QQuickFlickable"))
                flickable = item;
        QVERIFY(flickable);
        // Being interactive is what lets the hidden columns be pulled into view.
        QVERIFY(flickable->property("interactive").toBool());
        QCOMPARE(flickable->width(), 320.0);
    }
};

int main(int argc, char *argv[])
{
    // Drawn by the software renderer, so the test runs without a display.
    qputenv("QT_QUICK_BACKEND", "software");
    // Windows and fonts need a QGuiApplication, and the backend is set before it so that it is
    // known when the first window draws.
    QGuiApplication app(argc, argv);
    // Declared after the application and therefore destroyed before it, together with the engine
    // and the service, which are its children.
    TstHtml test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_html.moc"
