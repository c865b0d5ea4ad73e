// The option layout: labels, the widest option's measure and the choice of arrangement,
// and the rows the view draws.
#include "components/video_components/option_layout.h"
#include "platform/html/html_layout.h"
#include "platform/screen_util.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

using Rows = QList<QList<int>>;
// QTest::addColumn and QFETCH store and check their values by meta-type, so the enum has to be
// known there before the data tables below can carry it.
Q_DECLARE_METATYPE(OptionLayoutPlan::Arrangement)

class TstOptionLayout : public QObject
{
    Q_OBJECT

    static QQuickItem *firstCell(QQuickItem *item)
    {
        // The search goes depth first in child order, and a child is tested before its own
        // children, so the result is the first cell in the order the items were added, or null
        // when the tree has none yet.
        for (QQuickItem *child : item->childItems()) {
            // A type defined in QML gets a generated suffix on its class name, so only the start
            // of the name is compared.
            if (QString::fromLatin1(child->metaObject()->className()).startsWith("SolutionHtmlWidget"))
                return child;
            if (QQuickItem *found = firstCell(child))
                return found;
        }
        return nullptr;
    }

    // Works out the expected width apart from the plan, with the font family and the 28 pixels the
    // plan is expected to measure with. A change of the option font has to be made here too, or
    // the measure rows fail.
    static qreal textWidth(const QString &text)
    {
        QFont font(QStringLiteral("HarmonyOS Sans"));
        font.setPixelSize(28);
        return QFontMetricsF(font).horizontalAdvance(text);
    }

private Q_SLOTS:
    void labels_data()
    {
        // Labels follow the character codes on from "A": index 25 gives 65 + 25 = 90, "Z", and
        // index 26 gives 91, "[". There is no wrap to "AA", and these rows hold that behaviour in
        // place.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("first") << 0 << "A";
        QTest::newRow("26th") << 25 << "Z";
        QTest::newRow("27th") << 26 << "[";
        QTest::newRow("28th") << 27 << "\\";
    }
    void labels()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        QCOMPARE(OptionLayoutPlan::label(index), label);
        QCOMPARE(OptionLayoutPlan::displayText(index, QStringLiteral("x")), label + QStringLiteral(". x"));
    }

    // Equality goes to the denser arrangement.
    void choice_data()
    {
        // One row needs the widest option to fit a quarter of the width, two rows a half. With
        // 1000 available the limits are 250 and 500, and the .01 rows sit just past them.
        QTest::addColumn<qreal>("widest");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<OptionLayoutPlan::Arrangement>("arrangement");
        QTest::newRow("nothing") << 0.0 << 1000.0 << OptionLayoutPlan::OneRow;
        QTest::newRow("a quarter") << 250.0 << 1000.0 << OptionLayoutPlan::OneRow;
        QTest::newRow("past a quarter") << 250.01 << 1000.0 << OptionLayoutPlan::TwoRows;
        QTest::newRow("a half") << 500.0 << 1000.0 << OptionLayoutPlan::TwoRows;
        QTest::newRow("past a half") << 500.01 << 1000.0 << OptionLayoutPlan::OnePerLine;
        // A comparison with NaN is false, so a width that is not a number fits neither limit and
        // falls through to the arrangement that needs the least room.
        QTest::newRow("widest not a number") << qQNaN() << 1000.0 << OptionLayoutPlan::OnePerLine;
        QTest::newRow("width not a number") << 10.0 << qQNaN() << OptionLayoutPlan::OnePerLine;
    }
    void choice()
    {
        QFETCH(qreal, widest);
        QFETCH(qreal, available);
        QFETCH(OptionLayoutPlan::Arrangement, arrangement);
        QCOMPARE(OptionLayoutPlan::choose(widest, available), arrangement);
    }

    // Two rows give the extra option to the first row: five options split into three and two,
    // three into two and one. A row that would be empty is left out, so one option gives one row
    // and no options give no rows.
    void split_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<OptionLayoutPlan::Arrangement>("arrangement");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("none") << 0 << OptionLayoutPlan::OneRow << Rows{};
        QTest::newRow("one, two rows") << 1 << OptionLayoutPlan::TwoRows << Rows{{0}};
        QTest::newRow("three, two rows") << 3 << OptionLayoutPlan::TwoRows << Rows{{0, 1}, {2}};
        QTest::newRow("four, one row") << 4 << OptionLayoutPlan::OneRow << Rows{{0, 1, 2, 3}};
        QTest::newRow("five, two rows") << 5 << OptionLayoutPlan::TwoRows << Rows{{0, 1, 2}, {3, 4}};
        QTest::newRow("three, one per line") << 3 << OptionLayoutPlan::OnePerLine << Rows{{0}, {1}, {2}};
    }
    void split()
    {
        QFETCH(int, count);
        QFETCH(OptionLayoutPlan::Arrangement, arrangement);
        QFETCH(Rows, rows);
        QCOMPARE(OptionLayoutPlan::split(count, arrangement), rows);
    }

    // The label and ". " are measured, tags are not; formulas count double, pictures 50 more.
    void measure_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("measuredText");
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<qreal>("extra");
        // Each row gives the text that should remain for measuring, the factor applied to its
        // padded width, and what is added after that. The "A. " is part of each text because the
        // option is measured at index 0.
        QTest::newRow("plain") << "12"
                               << "A. 12" << 1.0 << 0.0;
        QTest::newRow("bold tag") << "<b>x</b>"
                                  << "A. x" << 1.0 << 0.0;
        // The tex tags are dropped but the source between them is measured as plain characters,
        // "x^2" and not a drawn formula; doubling makes up for the rough figure.
        QTest::newRow("formula") << "<tex>x^2</tex>"
                                 << "A. x^2" << 2.0 << 0.0;
        // A bare \frac or \sqrt counts as a formula without any tags, and its backslash and braces
        // stay in the measured text.
        QTest::newRow("\\frac without tags") << "\\frac{1}{2}"
                                             << "A. \\frac{1}{2}" << 2.0 << 0.0;
        QTest::newRow("\\sqrt") << "\\sqrt{2}"
                                << "A. \\sqrt{2}" << 2.0 << 0.0;
        QTest::newRow("picture") << "<img src=\"http://h/p.png\">图"
                                 << "A. 图" << 1.0 << 50.0;
        // The image tag counts like img. Nothing but the label is left to measure, so the expected
        // width is that of "A. " plus 30, plus 50 for the picture.
        QTest::newRow("image tag") << "<image src=\"x\">"
                                   << "A. " << 1.0 << 50.0;
        QTest::newRow("both") << "<tex>\\frac{1}{2}</tex><img src=\"x\">"
                              << "A. \\frac{1}{2}" << 2.0 << 50.0;
    }
    void measure()
    {
        QFETCH(QString, option);
        QFETCH(QString, measuredText);
        QFETCH(qreal, factor);
        QFETCH(qreal, extra);
        OptionLayoutPlan plan; // the design frame: 28.sp = 28, 30.w = 30, 50.w = 50
        plan.setOptions({option});
        // The padding of 30 is doubled with the text, the picture's 50 is not: a text 100 wide
        // with both a formula and a picture gives (100 + 30) * 2 + 50 = 310.
        const qreal expected = (textWidth(measuredText) + 30) * factor + extra;
        QCOMPARE(plan.measure(OptionLayoutPlan::displayText(0, option)), expected);
        // The plan was given the bare option, so this agrees with the line before it only if
        // maxOptionWidth puts the label on by itself.
        QCOMPARE(plan.maxOptionWidth(), expected);
    }

    void availableWidth_data()
    {
        QTest::addColumn<qreal>("parentWidth");
        QTest::addColumn<qreal>("available");
        // A usable parent width is taken as it is, with no insets removed. Zero, negative and
        // infinite widths fall back to the screen less the insets, 1920 - 160 = 1760.
        QTest::newRow("given") << 900.0 << 900.0;
        QTest::newRow("zero") << 0.0 << 1920.0 - 160.0;
        QTest::newRow("negative") << -5.0 << 1920.0 - 160.0;
        QTest::newRow("unbounded") << qreal(INFINITY) << 1920.0 - 160.0;
    }
    void availableWidth()
    {
        QFETCH(qreal, parentWidth);
        QFETCH(qreal, available);
        OptionLayoutPlan plan;
        plan.setScreenWidth(1920);
        plan.setInsets(50 + 50 + 30 + 30);
        plan.setParentWidth(parentWidth);
        QCOMPARE(plan.availableWidth(), available);
    }

    // The view: five short options in a panel a little narrower than four times the
    // widest, drawn as three cells over two, each an equal share of its row. The cells
    // are laid out off the UI thread and placed by the window, as on a page.
    void viewDrawsTheRows()
    {
        // Qt Quick reads this when it sets up its scene graph, so it has to be in place before the
        // first window is made. The software backend draws without a graphics driver.
        qputenv("QT_QUICK_BACKEND", "software");
        // The fallback width at the end of this test, 1920 - 160, comes from this screen size.
        ScreenUtil::instance().setScreenSize(1920, 1080);
        QQuickWindow window;
        window.resize(1200, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kalvo\nOptionLayoutWidget {}\n",
                          QUrl(QStringLiteral("qrc:/tst/Options.qml")));
        const QStringList options{"甲", "乙", "丙", "丁", "<b>戊</b>"};
        OptionLayoutPlan probe;
        probe.setOptions(QVariantList(options.cbegin(), options.cend()));
        const qreal widest = probe.maxOptionWidth();
        // Just under four times the widest option, so a quarter of the panel is too narrow and a
        // half is ample. With a widest of 70 the panel is 279 wide, a quarter is 69.75, and two
        // rows are chosen.
        const qreal width = std::floor(widest * 4 - 1);
        // Held last, so the view is destroyed before the component, the engine and the window it
        // depends on.
        std::unique_ptr<QQuickItem> view(
            qobject_cast<QQuickItem *>(component.createWithInitialProperties({{"options", QVariant(options)},
                                                                              {"width", width},
                                                                              {"marginLeft", 50},
                                                                              {"marginRight", 50},
                                                                              {"insetLeft", 30},
                                                                              {"insetRight", 30}})));
        QVERIFY2(view, qPrintable(component.errorString()));
        // This sets the visual parent alone; the unique_ptr still owns the view.
        view->setParentItem(window.contentItem());
        auto *plan = view->property("plan").value<OptionLayoutPlan *>();
        QCOMPARE(plan->arrangement(), int(OptionLayoutPlan::TwoRows));
        // The height is zero until the cells have their layouts, so the positions compared below
        // mean nothing before this.
        QTRY_VERIFY(view->height() > 0);
        QList<QQuickItem *> cells;
        // A cell is not searched further, so each is counted once, and the recursion keeps them in
        // reading order. It is a std::function because a lambda cannot call itself by an auto
        // name.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (QString::fromLatin1(child->metaObject()->className()).startsWith("SolutionHtmlWidget"))
                    cells << child;
                else
                    collect(child);
            }
        };
        collect(view.get());
        QCOMPARE(cells.size(), 5);
        QStringList texts;
        for (QQuickItem *cell : cells)
            texts << cell->property("html").toString();
        // The tags of the last option survive in the cell's html, though they are left out when
        // the option is measured.
        QCOMPARE(texts, (QStringList{"A. 甲", "B. 乙", "C. 丙", "D. 丁", "E. <b>戊</b>"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(cells[i]->width(), width / 3);
        for (int i = 3; i < 5; ++i)
            QCOMPARE(cells[i]->width(), width / 2);
        // A cell's own y is relative to its row, so both positions are mapped into the view before
        // they are compared.
        const qreal secondRowY = cells[3]->mapToItem(view.get(), QPointF()).y();
        QCOMPARE(cells[1]->mapToItem(view.get(), QPointF()).y(), 0.0);
        QVERIFY(secondRowY >= cells[0]->height());
        QCOMPARE(cells[0]->property("fontFamily").toString(), QStringLiteral("Italic"));
        QCOMPARE(cells[0]->property("color").value<QColor>(), QColor(Qt::white));

        // With no width of its own it takes the screen less the insets.
        view->setWidth(0);
        // The 160 is the sum of all four properties given at creation: 50 + 50 for the margins and
        // 30 + 30 for the insets.
        QCOMPARE(plan->availableWidth(), 1920.0 - 160.0);
    }

    // An option drawn as a formula stands on the baseline of its letter: where its picture
    // is drawn, and where its ink ends, as the label's "A" does.
    void formulaOptionOnTheLabelsBaseline_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("onBaseline"); // the formula's ink ends on its baseline
        QTest::newRow("minus six") << "<tex>-6</tex>" << true;
        QTest::newRow("equation") << "<tex>x=5</tex>" << true;
        QTest::newRow("degrees") << "<tex>30^\\circ</tex>" << true;
        QTest::newRow("with text after") << "<tex>x=5</tex> 时成立" << true;
        // A fraction's denominator hangs below the baseline, so the comparison of ink does not
        // apply and the test stops after the baselines.
        QTest::newRow("fraction") << "<tex>\\frac{1}{2}</tex>" << false;
    }
    void formulaOptionOnTheLabelsBaseline()
    {
        QFETCH(QString, option);
        QFETCH(bool, onBaseline);
        qputenv("QT_QUICK_BACKEND", "software");
        ScreenUtil::instance().setScreenSize(1920, 1080);
        QQuickWindow window;
        window.resize(800, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kalvo\nOptionLayoutWidget {}\n",
                          QUrl(QStringLiteral("qrc:/tst/Options.qml")));
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"options", QStringList{option}}, {"width", 600}})));
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setParentItem(window.contentItem());
        QQuickItem *cell = nullptr;
        // The view may create its cell after this function has begun waiting, so the search is
        // repeated until it finds one; the assignment keeps the result for use below.
        QTRY_VERIFY((cell = firstCell(view.get())) != nullptr);
        auto *layout = cell->property("htmlLayout").value<HtmlLayout *>();
        QVERIFY(layout);
        // Formula boxes are read once the layout has settled, since their state and place are not
        // final before that.
        QTRY_VERIFY_WITH_TIMEOUT(layout->settled(), 20000);

        const auto boxes = layout->formulaBoxes();
        QCOMPARE(boxes.size(), 1);
        const auto box = boxes.first();
        QCOMPARE(box.state, QStringLiteral("ok"));
        const qreal labelBaseline = layout->baselineAt(0, 0);
        QCOMPARE(box.baseline, labelBaseline);
        // The layout's own figure must equal the label's baseline, while the drawn one may differ
        // by less than 0.6, enough for rounding to a whole pixel.
        QVERIFY2(
            qAbs(box.drawnBaseline - labelBaseline) < 0.6,
            qPrintable(
                QStringLiteral("drawn %1 from the label's baseline").arg(box.drawnBaseline - labelBaseline)));
        if (!onBaseline)
            return;

        // The lowest row of ink under the letter and under the formula, in what is drawn.
        const QImage drawn = layout->segmentImage(0);
        QVERIFY(!drawn.isNull());
        // Cursor position 1 lies just after the first character, so the strip from 0 to here holds
        // the "A" without its full stop.
        const qreal labelEnd = layout->segmentDocument(0)->begin().layout()->lineAt(0).cursorToX(1);
        // Scans the strip from the bottom row upwards and returns the first row with a pixel more
        // than half opaque, which passes over faint smoothed edges. The strip is scaled to device
        // pixels and the row scaled back: at a ratio of 2, row 57 is reported as 28.5. Without any
        // ink the result is -1.
        auto lowestInk = [&drawn](qreal from, qreal to) {
            const qreal dpr = drawn.devicePixelRatio();
            for (int y = drawn.height() - 1; y >= 0; --y)
                for (int x = qFloor(from * dpr); x < qMin(drawn.width(), qCeil(to * dpr)); ++x)
                    if (qAlpha(drawn.pixel(x, y)) > 128)
                        return y / dpr;
            return -1.0;
        };
        const qreal label = lowestInk(0, labelEnd);
        const qreal formula = lowestInk(box.rect.left(), box.rect.right());
        // Rejects the -1 of an empty strip; two of them would otherwise compare as equal.
        QVERIFY(label > 0 && formula > 0);
        QVERIFY2(
            qAbs(formula - label) <= 1.0,
            qPrintable(QStringLiteral("label ink ends at %1, the formula's at %2").arg(label).arg(formula)));
    }
};

// Windows and fonts need a GUI application object, which this main creates and the guiless one
// does not.
QTEST_MAIN(TstOptionLayout)
#include "tst_option_layout.moc"
