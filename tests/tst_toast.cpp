/*
 * Checks toasts from their numbers up to the drawn item. Size, placement and motion are tested
 * through static ToastModel functions that need no toast on show. The other tests call show, which
 * adds an entry to the one ToastModel instance, and then move time by hand through the
 * ManualScheduler; the view tests also load a ToastOverlay that draws those entries. Because the
 * model is shared by the whole run, it is emptied before and after each test.
 */
#include "components/toast.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/view_fixture.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// At 1920 wide the scale is 1, so boxes are drawn at their unscaled sizes. The MouseArea is
// declared before the overlay and so lies beneath it, counting the taps that get through.
const QByteArray overlayQml = R"(
import QtQuick
import Kalvo
Window {
    width: 1920
    height: 1080
    MouseArea {
        objectName: "under"
        property int taps: 0
        anchors.fill: parent
        onClicked: taps++
    }
    ToastOverlay {
        anchors.fill: parent
    }
}
)";

// Drawn toasts are looked up by the serial of their entry, not by their position. The entry must
// exist already, so call this after show.
QString toastName(int index)
{
    return QStringLiteral("toast%1").arg(ToastModel::instance().entries().at(index).serial);
}

} // namespace

class TestToast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The clock is in place before any toast is shown, so a toast's time runs on it and not on
    // real time.
    void init()
    {
        _clock = std::make_unique<ManualScheduler>();
        ToastModel::instance().clear();
    }
    void cleanup()
    {
        // Emptied while the clock still exists, so no entry outlives the scheduler its time runs
        // on.
        ToastModel::instance().clear();
        _clock.reset();
    }

    // Length counted in UTF-16 units: six or fewer get the short box.
    void box_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("noInit");
        QTest::addColumn<double>("scaleWidth");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("background");
        const QString shortBg = QStringLiteral("assets/images/toast_bg.png");
        const QString longBg = QStringLiteral("assets/images/toast_bg_long.png");
        QTest::newRow("empty") << "" << false << 1.0 << 297.0 << 121.0 << shortBg;
        QTest::newRow("6 characters") << "暂未开放哦！" << false << 1.0 << 297.0 << 121.0 << shortBg;
        QTest::newRow("7 characters") << "请输入手机号码" << false << 1.0 << 488.0 << 121.0 << longBg;
        // The short box at half scale: 297 * 0.5 = 148.5 and 121 * 0.5 = 60.5.
        QTest::newRow("6, scaled") << "abcdef" << false << 0.5 << 148.5 << 60.5 << shortBg;
        QTest::newRow("7, scaled") << "abcdefg" << false << 0.5 << 244.0 << 60.5 << longBg;
        // The sign-in box stays 273 by 91 whatever the scale or length; only the background still
        // changes at seven units.
        QTest::newRow("sign-in, 6") << "请输入手机号" << true << 0.5 << 273.0 << 91.0 << shortBg;
        QTest::newRow("sign-in, 7") << "请输入手机号码" << true << 0.5 << 273.0 << 91.0 << longBg;
        QTest::newRow("sign-in, long") << QString(40, QChar(u'错')) << true << 2.0 << 273.0 << 91.0 << longBg;
        // One character outside the basic plane is two units.
        QTest::newRow("surrogate pair makes 7")
            << QString::fromUtf8("成功了吗\xF0\x9F\x98\x80!") << false << 1.0 << 488.0 << 121.0 << longBg;
    }
    void box()
    {
        QFETCH(QString, msg);
        QFETCH(bool, noInit);
        QFETCH(double, scaleWidth);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, background);
        const ToastBox b = ToastModel::box(msg, noInit, scaleWidth);
        QCOMPARE(b.width, width);
        QCOMPARE(b.height, height);
        QCOMPARE(b.background, background);
    }

    void placement_data()
    {
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<double>("centreX");
        QTest::addColumn<double>("y");
        QTest::newRow("centred") << 0.0 << 100.0 << 1920.0 << 960.0 << 100.0;
        // The space on the right moves the centre by half its amount: 1920 / 2 - 300 / 2 = 810.
        QTest::newRow("right 300") << 300.0 << 200.0 << 1920.0 << 810.0 << 200.0;
        // The space shrinks with the window but the top does not: the scale is 1280 / 1920, so 300
        // becomes 200 and the centre is 640 - 100 = 540, while y stays 100.
        QTest::newRow("right 300, small window") << 300.0 << 100.0 << 1280.0 << 540.0 << 100.0;
    }
    void placement()
    {
        QFETCH(double, right);
        QFETCH(double, top);
        QFETCH(double, windowWidth);
        QFETCH(double, centreX);
        QFETCH(double, y);
        const QRectF r = ToastModel::geometry(QStringLiteral("快点答题哦"), false, right, top, windowWidth,
                                              windowWidth / 1920);
        QCOMPARE(r.center().x(), centreX);
        QCOMPARE(r.y(), y);
    }

    // A display time of 2000 ms: 500 ms to spring open, standing until 1500, fading to 2000.
    void motion_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<double>("scale"); // -1: springing, not checked exactly
        QTest::addColumn<double>("minOpacity");
        QTest::addColumn<double>("maxOpacity");
        // Only the scale hides the toast at the start; its opacity is full from the first moment.
        QTest::newRow("shown") << 0 << 0.0 << 1.0 << 1.0;
        QTest::newRow("springing") << 300 << -1.0 << 1.0 << 1.0;
        QTest::newRow("open") << 500 << 1.0 << 1.0 << 1.0;
        QTest::newRow("standing") << 1000 << 1.0 << 1.0 << 1.0;
        QTest::newRow("fade begins") << 1500 << 1.0 << 1.0 << 1.0;
        // Ease-out: past half way down at half the fade.
        QTest::newRow("fading") << 1750 << 1.0 << 0.1 << 0.45;
        QTest::newRow("gone") << 2000 << 1.0 << 0.0 << 0.0;
    }
    void motion()
    {
        QFETCH(int, elapsed);
        QFETCH(double, scale);
        QFETCH(double, minOpacity);
        QFETCH(double, maxOpacity);
        // An absolute difference, because Qt's fuzzy comparison of doubles is relative and of
        // little use against the expected 0. The springing row's -1 skips the check.
        if (scale >= 0)
            QVERIFY(qAbs(ToastModel::scaleAt(elapsed, 2000) - scale) < 1e-9);
        // Checked as a range, so the exact curve is left open. At 1750 the fade is (1750 - 1500) /
        // 500 = half done; a linear fade would give 0.5 and fail the upper limit of 0.45.
        const qreal opacity = ToastModel::opacityAt(elapsed, 2000);
        QVERIFY2(opacity >= minOpacity - 1e-9 && opacity <= maxOpacity + 1e-9,
                 qPrintable(QString::number(opacity)));
    }

    // Samples the opening every 5 ms and looks at the peak: it must pass full size by more than 5
    // percent, yet stay under one and a half times.
    void openingSpringsPastFullSize()
    {
        qreal largest = 0;
        for (int ms = 0; ms <= 500; ms += 5)
            largest = qMax(largest, ToastModel::scaleAt(ms, 2000));
        QVERIFY(largest > 1.05);
        QVERIFY(largest < 1.5);
    }

    // Pins the end to the millisecond: still there at 1999, gone at 2000.
    void staysForItsWholeTime()
    {
        Toast::show(nullptr, QStringLiteral("提交成功"), 2000);
        _clock->advance(1999ms);
        QCOMPARE(ToastModel::instance().rowCount(), 1);
        _clock->advance(1ms);
        QCOMPARE(ToastModel::instance().rowCount(), 0);
    }

    // A second toast neither replaces nor moves the first: both show, the newer on top, and
    // each leaves on its own time.
    void toastsOverlap()
    {
        // No duration is given, so the default applies; the steps below fix it at 4000 ms.
        Toast::show(nullptr, QStringLiteral("第一条"));
        _clock->advance(1s);
        Toast::show(nullptr, QStringLiteral("第二条"));
        QCOMPARE(ToastModel::instance().entries().last().msg, QStringLiteral("第二条"));
        // The clock is now at 1000 + 2999 = 3999, one short of the first toast's end. The next
        // step removes it at 4000, and the second, shown at 1000, goes at 5000.
        _clock->advance(2999ms);
        QCOMPARE(ToastModel::instance().rowCount(), 2);
        _clock->advance(1ms);
        QCOMPARE(ToastModel::instance().rowCount(), 1);
        QCOMPARE(ToastModel::instance().entries().first().msg, QStringLiteral("第二条"));
        _clock->advance(1s);
        QCOMPARE(ToastModel::instance().rowCount(), 0);
    }

    void signInToastHasNoOptions()
    {
        // The call takes only a message, so the duration, the right offset and the top are fixed
        // values.
        ToastNoInit::show(nullptr, QStringLiteral("请输入手机号"));
        const ToastModel::Entry e = ToastModel::instance().entries().first();
        QVERIFY(e.noInit);
        QCOMPARE(e.duration, 4000);
        QCOMPARE(e.right, 0.0);
        QCOMPARE(e.top, 100.0);
    }

    // The drawn toast follows the scheduler's clock: springing open, standing, fading, gone.
    void viewFollowsTheClock()
    {
        ViewFixture view(overlayQml);
        QVERIFY(view.window);
        Toast::show(nullptr, QStringLiteral("提交成功"), 2000);
        // A QPointer, because the item may be destroyed when its entry goes; the last check would
        // otherwise read a dangling pointer.
        QPointer<QQuickItem> toast = view.find(toastName(0));
        QVERIFY(toast);
        QCOMPARE(QRectF(toast->x(), toast->y(), toast->width(), toast->height()),
                 QRectF((1920 - 297) / 2.0, 100, 297, 121));
        // The clock stands still until advanced, so the scale stays at 0 however long this polls.
        QTRY_COMPARE(toast->scale(), 0.0);
        _clock->advance(500ms);
        QTRY_COMPARE(toast->scale(), 1.0);
        QCOMPARE(toast->opacity(), 1.0);
        // 500 + 1250 = 1750, half way through the fade, with the same limits as in motion_data.
        _clock->advance(1250ms);
        QTRY_VERIFY(toast->opacity() < 0.45);
        QVERIFY(toast->opacity() > 0.1);
        _clock->advance(250ms);
        // At 2000 either outcome counts as gone: the item destroyed, or still there but not
        // visible.
        QTRY_VERIFY(!toast || !toast->isVisible());
    }

    // The message is 14 characters long, yet the box keeps the sign-in size, and its text must
    // arrive whole.
    void viewShowsTheSignInBox()
    {
        ViewFixture view(overlayQml);
        QVERIFY(view.window);
        ToastNoInit::show(nullptr, QStringLiteral("手机号或密码错误，请重新输入"));
        QQuickItem *toast = view.find(toastName(0));
        QVERIFY(toast);
        QCOMPARE(QRectF(toast->x(), toast->y(), toast->width(), toast->height()),
                 QRectF((1920 - 273) / 2.0, 100, 273, 91));
        QCOMPARE(view.find(QStringLiteral("toastText"))->property("text").toString(),
                 QStringLiteral("手机号或密码错误，请重新输入"));
    }

    void tapPassesThrough()
    {
        ViewFixture view(overlayQml);
        QVERIFY(view.window);
        Toast::show(nullptr, QStringLiteral("提交成功"));
        // Lets the toast finish opening first: at scale 0 it would cover nothing and the tap would
        // prove nothing.
        _clock->advance(1s);
        QQuickItem *toast = view.find(toastName(0));
        QTRY_COMPARE(toast->scale(), 1.0);
        view.tap(toast);
        QCOMPARE(view.find(QStringLiteral("under"))->property("taps").toInt(), 1);
    }

private:
    std::unique_ptr<ManualScheduler> _clock;
};

// Unlike tests of plain functions, the view tests open windows, so a GUI application is needed.
QTEST_MAIN(TestToast)
#include "tst_toast.moc"
