/*
 * Drives the confirm/cancel dialog through its state object and then through a real QML scene,
 * with a hand-moved clock in place of real time. A test opens a dialog, gets its route id, looks
 * the state up by that id, calls or taps a control, and reads the result from a counter pair and
 * from the navigator. Navigator, agent and observer are process-wide, so setup and teardown reset
 * them around each test. Countdown and animations move only when the clock is advanced, which lets
 * the tests check limits to the millisecond. The view tests additionally wait on the event loop
 * for the scene to follow.
 */
#include "dilog/custom_dialog.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "tests/support/fake_service.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/test_env.h"
#include "tests/support/view_fixture.h"
#include "utils/agent.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// What the dialog's callbacks did.
struct Calls
{
    int confirm = 0;
    // Countdown expiry runs the same callback as the cancel button, so it is counted here too.
    int cancel = 0;
};

// Replaces any onCancel already in args with the counting one. The callback holds a reference, so
// the Calls object has to stay alive for as long as the clock is advanced or controls are used.
CustomDialogArgs countingArgs(Calls &calls, CustomDialogArgs args = {})
{
    args.onCancel = [&calls] { ++calls.cancel; };
    return args;
}

// Returns the id of the route the dialog was pushed under; tests pass it to
// CustomDialogState::forRoute() and Navigator::contains(). The confirm callback is passed on its
// own, while the cancel callback travels inside the args.
quint64 openDialog(Calls &calls, CustomDialogArgs args = {},
                   const QString &content = QStringLiteral("确定退出登录吗？"),
                   const QString &image = QStringLiteral("assets/images/notifaction.png"))
{
    return showCustomDialog(
        QStringLiteral("取消"), QStringLiteral("确定"), content, nullptr, [&calls] { ++calls.confirm; },
        image, countingArgs(calls, std::move(args)));
}

// One button and a ten second countdown. Confirm closes the dialog but cancel does not, so after
// expiry the dialog stays open and keeps ticking. Tests that need another variant change single
// fields of the returned copy.
CustomDialogArgs idleForm()
{
    CustomDialogArgs args;
    args.isOnlyConfirm = true;
    args.timeCutdown = true;
    args.time = 10;
    args.comfirmAutoClose = true;
    args.cancelAutoClose = false;
    return args;
}

// Objects released with deleteLater() are normally destroyed once control returns to the event
// loop, which does not happen in the middle of a test function. This destroys them at a known
// point, whoever the receiver is.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The page's MouseArea is declared before the RouteHost and so lies under it: its tap count shows
// whether a click got through the dialog. The route transition lasts 0 ms, leaving the dialog's
// own animation as the motion to wait for.
const QByteArray hostQml = R"(
import QtQuick
import Kalvo
Window {
    width: 1920
    height: 1080
    color: "black"
    MouseArea {
        objectName: "page"
        property int taps: 0
        anchors.fill: parent
        onClicked: taps++
    }
    RouteHost {
        objectName: "host"
        anchors.fill: parent
        transitionDuration: 0
        focus: true
    }
}
)";

} // namespace

class TestCustomDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row as well as each plain test. The clock is in place before any
    // dialog opens, and the login route gives the stack a depth of 1, which later depth checks
    // build on.
    void init()
    {
        resetApplicationState();
        _clock = std::make_unique<ManualScheduler>();
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("login")));
    }
    // The order matters: the reset drops the routes, the flush destroys the objects that were
    // waiting for deletion, and the clock goes last so that it outlives whatever was using it.
    void cleanup()
    {
        resetApplicationState();
        flushDeletes();
        _clock.reset();
    }

    // Which control runs which callback in each form.
    void controls_data()
    {
        QTest::addColumn<bool>("isOnlyConfirm");
        QTest::addColumn<bool>("timeCutdown");
        QTest::addColumn<bool>("showClose");
        QTest::addColumn<QString>("closeRuns");
        QTest::addColumn<QString>("barrierRuns");
        QTest::newRow("one button") << true << false << false << "nothing"
                                    << "nothing";
        QTest::newRow("one button, countdown") << true << true << true << "confirm"
                                               << "nothing";
        QTest::newRow("two buttons") << false << false << true << "cancel"
                                     << "cancel";
        QTest::newRow("two buttons, countdown") << false << true << true << "confirm"
                                                << "cancel";
    }
    // Opens three dialogs over each other, one per kind of control, each with its own counters so
    // that the results cannot mix. The clock is not advanced here, so a counted cancel cannot come
    // from the countdown.
    void controls()
    {
        QFETCH(bool, isOnlyConfirm);
        QFETCH(bool, timeCutdown);
        QFETCH(bool, showClose);
        QFETCH(QString, closeRuns);
        QFETCH(QString, barrierRuns);
        auto ran = [](const Calls &c) {
            // Checked first because the test below asks for confirm before cancel and would hide a
            // control that ran both.
            if (c.confirm + c.cancel > 1)
                return QStringLiteral("more than one");
            return c.confirm  ? QStringLiteral("confirm")
                   : c.cancel ? QStringLiteral("cancel")
                              : QStringLiteral("nothing");
        };
        CustomDialogArgs args;
        args.isOnlyConfirm = isOnlyConfirm;
        args.timeCutdown = timeCutdown;
        args.time = 10;

        Calls viaClose;
        CustomDialogState *dialog = CustomDialogState::forRoute(openDialog(viaClose, args));
        QVERIFY(dialog);
        QCOMPARE(dialog->showClose(), showClose);
        // With a countdown the close control counts as confirming, even in the two-button form;
        // without one it cancels. Called on the form that hides the control, it runs neither
        // callback.
        dialog->closeControlTapped();
        QCOMPARE(ran(viaClose), closeRuns);

        Calls viaBarrier;
        dialog = CustomDialogState::forRoute(openDialog(viaBarrier, args));
        dialog->barrierTapped();
        QCOMPARE(ran(viaBarrier), barrierRuns);

        Calls viaButtons;
        dialog = CustomDialogState::forRoute(openDialog(viaButtons, args));
        dialog->_handleConfirm();
        QCOMPARE(viaButtons.confirm, 1);
        QCOMPARE(viaButtons.cancel, 0);
    }

    // Whether an action closes the dialog, and that closing removes its route after 300 ms.
    void autoClose_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("comfirmAutoClose");
        QTest::addColumn<bool>("cancelAutoClose");
        QTest::addColumn<bool>("closes");
        QTest::newRow("confirm, defaults") << "confirm" << false << true << false;
        QTest::newRow("confirm, auto close") << "confirm" << true << true << true;
        QTest::newRow("cancel, defaults") << "cancel" << false << true << true;
        QTest::newRow("cancel, no auto close") << "cancel" << false << false << false;
    }
    // The callback runs once in all four rows; the flags only decide whether the dialog then
    // starts to close. Confirm follows comfirmAutoClose and cancel follows cancelAutoClose, each
    // ignoring the other flag.
    void autoClose()
    {
        QFETCH(QString, action);
        QFETCH(bool, comfirmAutoClose);
        QFETCH(bool, cancelAutoClose);
        QFETCH(bool, closes);
        Calls calls;
        CustomDialogArgs args;
        args.comfirmAutoClose = comfirmAutoClose;
        args.cancelAutoClose = cancelAutoClose;
        const quint64 id = openDialog(calls, args);
        CustomDialogState *dialog = CustomDialogState::forRoute(id);
        // Lets the one second opening animation finish, so that the 300 ms measured below belong
        // to the closing alone.
        _clock->advance(1s);
        action == QLatin1String("confirm") ? dialog->_handleConfirm() : dialog->_handleCancel();
        QCOMPARE(calls.confirm + calls.cancel, 1);
        QCOMPARE(dialog->closing(), closes);
        // Brackets the removal: at 299 ms the route is still there in every row, and one
        // millisecond later it is gone if the dialog was closing.
        _clock->advance(299ms);
        QVERIFY(Navigator::instance().contains(id));
        _clock->advance(1ms);
        QCOMPARE(Navigator::instance().contains(id), !closes);
        // The dialog's route has no name, so while it stays on top the name is a null string; once
        // it is gone, login is on top again.
        QCOMPARE(Navigator::instance().topName(), closes ? QStringLiteral("login") : QString());
    }

    // Starting from 10, the display reads 9 after 1 s and 0 after 10 s. Reaching zero runs
    // nothing: onCancel first runs on the following tick, at 11 s, and again at 12 s because
    // idleForm() does not close on cancel.
    void countdownExpiresOnTheTickAfterZero()
    {
        Calls calls;
        const quint64 id = openDialog(calls, idleForm());
        CustomDialogState *dialog = CustomDialogState::forRoute(id);
        QCOMPARE(dialog->remaining(), 10);
        _clock->advance(1s);
        QCOMPARE(dialog->remaining(), 9);
        _clock->advance(9s);
        QCOMPARE(dialog->remaining(), 0);
        QCOMPARE(calls.cancel, 0);
        // Stops at 10.999 s, so the next millisecond is the one that carries the expiring tick.
        _clock->advance(999ms);
        QCOMPARE(calls.cancel, 0);
        _clock->advance(1ms);
        QCOMPARE(calls.cancel, 1);
        // Expiry does not close the dialog: while the caller leaves it open, every tick
        // runs onCancel again.
        QVERIFY(!dialog->closing());
        _clock->advance(1s);
        QCOMPARE(calls.cancel, 2);
        QVERIFY(Navigator::instance().contains(id));
        QCOMPARE(calls.confirm, 0);
    }

    void countdownNeverExpires_data()
    {
        QTest::addColumn<bool>("timeCutdown");
        QTest::addColumn<int>("time");
        QTest::newRow("time 0") << true << 0;
        QTest::newRow("negative time") << true << -3;
        QTest::newRow("no countdown asked for") << false << 10;
    }
    void countdownNeverExpires()
    {
        QFETCH(bool, timeCutdown);
        QFETCH(int, time);
        Calls calls;
        CustomDialogArgs args = idleForm();
        args.timeCutdown = timeCutdown;
        args.time = time;
        CustomDialogState *dialog = CustomDialogState::forRoute(openDialog(calls, args));
        // A negative time is shown as 0 rather than -3, and a time of 10 is ignored when no
        // countdown was asked for. In all three rows no timer is started, which is why a whole
        // minute passes without a cancel.
        QCOMPARE(dialog->remaining(), 0); // the line reads "0 " when shown
        QVERIFY(!dialog->countdownRunning());
        _clock->advance(60s);
        QCOMPARE(calls.cancel, 0);
    }

    // Pressing "继续学习" while "0 " shows must not sign the student out during the close.
    void confirmAtZeroStopsTheCountdown()
    {
        Calls calls;
        const quint64 id = openDialog(calls, idleForm());
        CustomDialogState *dialog = CustomDialogState::forRoute(id);
        // The display has been at 0 for 900 ms and the expiring tick is due 100 ms later, at 11 s.
        // That tick would fall inside the 300 ms close, so confirming has to stop the timer at
        // once and not when the route is removed.
        _clock->advance(10s + 900ms);
        QCOMPARE(dialog->remaining(), 0);
        dialog->_handleConfirm();
        QCOMPARE(calls.confirm, 1);
        QVERIFY(!dialog->countdownRunning());
        _clock->advance(5s);
        QCOMPARE(calls.cancel, 0);
        QVERIFY(!Navigator::instance().contains(id));
    }

    // However the route goes (here the caller's own navigation), the countdown goes with it
    // at once, and so does the state.
    void removedRouteStopsEverything()
    {
        // Confirm is set not to close the dialog, so it is the navigation below that ends it.
        Calls calls;
        const quint64 id = showCustomDialog(
            QString(), QStringLiteral("继续学习"), QStringLiteral("为防止课时消耗"), nullptr,
            [&calls] { ++calls.confirm; }, QString(),
            [&calls] {
                CustomDialogArgs args = idleForm();
                args.comfirmAutoClose = false;
                args.onCancel = [&calls] { ++calls.cancel; };
                return args;
            }());
        // A QPointer, because the test goes on using the state after its route is gone and then
        // checks that the object itself was destroyed.
        QPointer<CustomDialogState> dialog = CustomDialogState::forRoute(id);
        _clock->advance(3s);
        QVERIFY(Navigator::instance().pushNamedAndRemoveAll(QStringLiteral("login")));
        QVERIFY(!dialog->countdownRunning());
        // The route is removed but the object still waits for its deferred delete. Handlers called
        // in this gap must run no callback, and forRoute() must already have stopped finding the
        // state.
        dialog->_handleConfirm();
        dialog->_handleCancel();
        QCOMPARE(calls.confirm + calls.cancel, 0);
        QVERIFY(!CustomDialogState::forRoute(id));
        flushDeletes();
        QVERIFY(!dialog);
        _clock->advance(20s);
        QCOMPARE(calls.cancel, 0);
    }

    // A second press while the dialog closes does nothing, and the page below stays.
    void closesOnce()
    {
        // The first cancel starts the close; 100 ms later every other way of ending the dialog is
        // tried while it is still running. If any of them removed a route of its own, the login
        // page would go too and the depth would be 0 instead of 1.
        Calls calls;
        const quint64 id = openDialog(calls);
        CustomDialogState *dialog = CustomDialogState::forRoute(id);
        dialog->_handleCancel();
        _clock->advance(100ms);
        dialog->_handleCancel();
        dialog->barrierTapped();
        dialog->closeControlTapped();
        dialog->_handleConfirm();
        dialog->close();
        QCOMPARE(calls.cancel, 1);
        QCOMPARE(calls.confirm, 0);
        _clock->advance(1s);
        QCOMPARE(Navigator::instance().depth(), 1);
        QCOMPARE(Navigator::instance().topName(), QStringLiteral("login"));
    }

    // A dialog that closes while another lies over it removes itself, not the one on top.
    void closeRemovesItsOwnRoute()
    {
        Calls below;
        Calls above;
        const quint64 lower = openDialog(below);
        CustomDialogState *lowerDialog = CustomDialogState::forRoute(lower);
        // The lower dialog starts closing before the upper one opens, so its removal falls due
        // while it is no longer on top. A plain pop would take the upper dialog; the depth of 2 is
        // login plus the upper one.
        lowerDialog->_handleCancel();
        const quint64 upper = openDialog(above);
        _clock->advance(300ms);
        QVERIFY(!Navigator::instance().contains(lower));
        QVERIFY(Navigator::instance().contains(upper));
        QCOMPARE(Navigator::instance().top()->route.id, upper);
        QCOMPARE(Navigator::instance().depth(), 2);
    }

    // The dark layer and the body, opening over a second and closing over 300 ms.
    void motion_data()
    {
        // Total time since opening, including the time before close(): with closeAt at 1000, a
        // value of 1150 means 150 ms into the closing.
        QTest::addColumn<int>("openMs");  // time since opening
        QTest::addColumn<int>("closeAt"); // when close() is called, -1 for never
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("scale"); // -1: springing, not checked exactly
        QTest::newRow("opening") << 0 << -1 << 0.0 << 0.0;
        // The layer reaches 0.7 in 300 ms, so at 150 ms it stands at 0.35. The body is still
        // springing then and is left unchecked by the -1.
        QTest::newRow("layer half way") << 150 << -1 << 0.35 << -1.0;
        QTest::newRow("layer full") << 300 << -1 << 0.7 << -1.0;
        QTest::newRow("open") << 1000 << -1 << 0.7 << 1.0;
        QTest::newRow("closing starts") << 1000 << 1000 << 0.7 << 1.0;
        // The body shrinks evenly over the 300 ms: 150 ms in it is at 1 - 150/300 = 0.5, after 210
        // ms at 0.3 and after 255 ms at 0.15. The layer lags behind: still 0.7 at 210 ms, and at
        // half of that at 255 ms, midway between 210 and 300.
        QTest::newRow("closing, half size") << 1150 << 1000 << 0.7 << 0.5;
        QTest::newRow("closing, layer still full") << 1210 << 1000 << 0.7 << 0.3;
        QTest::newRow("closing, layer fading") << 1255 << 1000 << 0.35 << 0.15;
    }
    void motion()
    {
        QFETCH(int, openMs);
        QFETCH(int, closeAt);
        QFETCH(double, opacity);
        QFETCH(double, scale);
        Calls calls;
        CustomDialogState *dialog = CustomDialogState::forRoute(openDialog(calls));
        if (closeAt >= 0) {
            _clock->advance(std::chrono::milliseconds(closeAt));
            dialog->close();
            _clock->advance(std::chrono::milliseconds(openMs - closeAt));
        } else {
            _clock->advance(std::chrono::milliseconds(openMs));
        }
        // An absolute tolerance, because the relative comparison QCOMPARE makes for doubles does
        // not suit an expected value of 0.
        QVERIFY(qAbs(dialog->barrierOpacity() - opacity) < 1e-9);
        if (scale >= 0)
            QVERIFY2(qAbs(dialog->bodyScale() - scale) < 1e-9,
                     qPrintable(QString::number(dialog->bodyScale())));
    }

    // Samples the scale every 20 ms through the opening second. The peak has to pass full size
    // visibly (over 1.02) yet stay below 1.2, and by 1000 ms the animation must have ended.
    void openingSpringsPastFullSize()
    {
        Calls calls;
        CustomDialogState *dialog = CustomDialogState::forRoute(openDialog(calls));
        qreal largest = 0;
        for (int ms = 0; ms < 1000; ms += 20) {
            largest = qMax(largest, dialog->bodyScale());
            _clock->advance(20ms);
        }
        QVERIFY(largest > 1.02);
        QVERIFY(largest < 1.2);
        QVERIFY(!dialog->animating());
    }

    // The dialog is an unnamed route over the page, so the reports name it "<page>-dialog".
    void reportsNameItAfterThePage()
    {
        TempSettings settings;
        FakeService service;
        QVERIFY(service.listen());
        service.onFunc(QStringLiteral("tick"), [](const Json &, FakeService::Exchange &exchange) {
            exchange.replyJson(
                FakeService::functionReply(QStringLiteral("tick"), Json::object(), std::nullopt));
        });
        Agent::instance().setBase(service.baseUrl());
        // Clears the login route from init() before the observer is attached, so the first report
        // the service receives is the one for index.
        Navigator::instance().reset();
        Navigator::instance().addObserver(&MyNavigatorObserver::instance());
        // Until the expected number of ticks has arrived, this returns how many there are.
        // QTRY_COMPARE then keeps waiting, and a failure prints the count instead of reading the
        // last element of an empty list.
        auto lastPage = [&service](int count) {
            const QList<FakeService::Request> ticks = service.requestsFor(QStringLiteral("tick"));
            return ticks.size() == count
                       ? QString::fromStdString(ticks.last().param().value("type", "") + " " +
                                                ticks.last().param().value("page", ""))
                       : QStringLiteral("%1 reports").arg(ticks.size());
        };
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("index")));
        QTRY_COMPARE(lastPage(1), QStringLiteral("enter index"));
        // Waits for the request to end before navigating again, so that two tick requests do not
        // overlap.
        QTRY_VERIFY(!Agent::instance().isInFlight(QStringLiteral("tick")));

        Calls calls;
        const quint64 id = openDialog(calls);
        QVERIFY(!Navigator::instance().entry(id)->route.name);
        QTRY_COMPARE(lastPage(2), QStringLiteral("enter index-dialog"));
        QTRY_VERIFY(!Agent::instance().isInFlight(QStringLiteral("tick")));

        CustomDialogState::forRoute(id)->_handleCancel();
        // The exit report belongs to the route's removal, which comes 300 ms after the cancel.
        _clock->advance(300ms);
        QTRY_COMPARE(lastPage(3), QStringLiteral("exit index-dialog"));
        // The observer is a process-wide object, so it is detached here to keep later tests from
        // reporting their navigation.
        Navigator::instance().removeObserver(&MyNavigatorObserver::instance());
    }

    // The view: what each form shows, and that taps reach the right actions.
    void viewShowsTheForm_data()
    {
        QTest::addColumn<bool>("isOnlyConfirm");
        QTest::addColumn<bool>("timeCutdown");
        QTest::addColumn<QString>("image");
        QTest::newRow("idle sign-out") << true << true << "assets/images/time_out.png";
        QTest::newRow("refused report") << true << false << "assets/images/notifaction.png";
        QTest::newRow("sign-out question, no picture") << false << false << "";
    }
    void viewShowsTheForm()
    {
        QFETCH(bool, isOnlyConfirm);
        QFETCH(bool, timeCutdown);
        QFETCH(QString, image);
        ViewFixture view(hostQml);
        QVERIFY(view.window);
        Navigator::instance().reset();
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("login")));
        Calls calls;
        CustomDialogArgs args = idleForm();
        args.isOnlyConfirm = isOnlyConfirm;
        args.timeCutdown = timeCutdown;
        openDialog(calls, args, QStringLiteral("为防止课时消耗"), image);
        // Takes the dialog past its opening second and three ticks into the countdown: 10 - 3
        // gives the "7 " expected at the end.
        _clock->advance(3s);

        QQuickItem *body = view.find(QStringLiteral("body"));
        QVERIFY(body);
        QTRY_COMPARE(body->scale(), 1.0);
        QTRY_COMPARE(view.find(QStringLiteral("barrier"))->opacity(), 0.7);
        // The same rule as showClose() in controls(): the one-button form without a countdown is
        // the only one that has no close control.
        QCOMPARE(view.find(QStringLiteral("closeControl"))->isVisible(), !isOnlyConfirm || timeCutdown);
        QCOMPARE(view.find(QStringLiteral("cancelButton"))->isVisible(), !isOnlyConfirm);
        QVERIFY(view.find(QStringLiteral("confirmButton"))->isVisible());
        // The picture's place is kept when there is none.
        QQuickItem *slot = view.find(QStringLiteral("pictureSlot"));
        QCOMPARE(slot->height(), 170.0);
        QCOMPARE(view.find(QStringLiteral("picture"))->isVisible(), !image.isEmpty());
        QCOMPARE(view.find(QStringLiteral("countdownLine"))->isVisible(), timeCutdown);
        if (timeCutdown) {
            QTRY_COMPARE(view.find(QStringLiteral("countdownSeconds"))->property("text").toString(),
                         QStringLiteral("7 "));
        }
    }

    void viewScrollsALongMessage()
    {
        ViewFixture view(hostQml);
        QVERIFY(view.window);
        Calls calls;
        openDialog(calls, {}, QStringLiteral("短消息"));
        _clock->advance(2s);
        QQuickItem *buttons = view.find(QStringLiteral("buttons"));
        QVERIFY(buttons);
        QTRY_VERIFY(buttons->isVisible());
        // Where the buttons sit with a one-line message; the long message below must leave them in
        // exactly the same place.
        const QPointF shortPlace = buttons->mapToScene(QPointF());
        QVERIFY(!view.find(QStringLiteral("scrollIndicator"))->isVisible());
        Navigator::instance().pop();
        // The next dialog uses the same object names, so the old items have to be gone before
        // view.find() looks for them again.
        flushDeletes();
        flushDeletes();

        // Ten characters repeated 40 times, 400 in all, which is meant to fill more than twice the
        // height of the list.
        openDialog(calls, {}, QString(QStringLiteral("很长的一段说明文字，")).repeated(40));
        _clock->advance(2s);
        auto *list = view.find<QQuickItem>(QStringLiteral("messageList"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() * 2);
        QCOMPARE(view.find(QStringLiteral("buttons"))->mapToScene(QPointF()), shortPlace);
        QVERIFY(view.find(QStringLiteral("scrollIndicator"))->isVisible());
        // Without clipping, the overflowing text would be painted outside the list, over the
        // buttons.
        QVERIFY(list->clip());
    }

    void viewTaps_data()
    {
        QTest::addColumn<bool>("isOnlyConfirm");
        QTest::addColumn<bool>("timeCutdown");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected"); // "confirm", "cancel" or "nothing"
        QTest::newRow("two buttons: cancel") << false << false << "cancelButton"
                                             << "cancel";
        QTest::newRow("two buttons: confirm") << false << false << "confirmButton"
                                              << "confirm";
        QTest::newRow("two buttons: close") << false << false << "closeControl"
                                            << "cancel";
        QTest::newRow("two buttons: beside") << false << false << "beside"
                                             << "cancel";
        QTest::newRow("two buttons: on the body") << false << false << "body"
                                                  << "nothing";
        QTest::newRow("countdown: close") << true << true << "closeControl"
                                          << "confirm";
        QTest::newRow("countdown: beside") << true << true << "beside"
                                           << "nothing";
        QTest::newRow("one button: beside") << true << false << "beside"
                                            << "nothing";
    }
    void viewTaps()
    {
        QFETCH(bool, isOnlyConfirm);
        QFETCH(bool, timeCutdown);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        ViewFixture view(hostQml);
        QVERIFY(view.window);
        Calls calls;
        CustomDialogArgs args;
        args.isOnlyConfirm = isOnlyConfirm;
        args.timeCutdown = timeCutdown;
        args.time = 10;
        openDialog(calls, args);
        // Past the opening, but only 2 s into a 10 s countdown, so a counted cancel can come only
        // from the tap.
        _clock->advance(2s);
        QQuickItem *body = view.find(QStringLiteral("body"));
        QTRY_COMPARE(body->scale(), 1.0);
        // "beside" is no item but a point on the dark layer near the window's corner. A tap on the
        // body gets a point of its own, while other targets use the default of tap().
        if (target == QLatin1String("beside"))
            view.tapAt(QPoint(100, 100));
        else
            view.tap(view.find(target),
                     target == QLatin1String("body") ? QPointF(30, 300) : std::optional<QPointF>());
        const QString ran = calls.confirm  ? QStringLiteral("confirm")
                            : calls.cancel ? QStringLiteral("cancel")
                                           : QStringLiteral("nothing");
        QCOMPARE(ran, expected);
        // The text above names confirm even if both callbacks ran, so the total is checked as
        // well.
        QCOMPARE(calls.confirm + calls.cancel, expected == QLatin1String("nothing") ? 0 : 1);
        // Wherever the tap landed, the dialog must have kept it from the page underneath.
        QCOMPARE(view.find(QStringLiteral("page"))->property("taps").toInt(), 0);
    }

    // The back action (Esc, the mouse's back button) is refused while the dialog shows.
    void viewRefusesBack()
    {
        ViewFixture view(hostQml);
        QVERIFY(view.window);
        Navigator::instance().reset();
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("login")));
        // A second page lies under the dialog, so there is something to go back to and a refusal
        // is the dialog's doing. The depth of 3 checked below is login, index and the dialog.
        QVERIFY(Navigator::instance().pushNamed(QStringLiteral("index")));
        Calls calls;
        const quint64 id = openDialog(calls);
        _clock->advance(2s);
        QTest::keyClick(view.window, Qt::Key_Escape);
        QTest::mouseClick(view.window, Qt::BackButton, {}, QPoint(100, 100));
        QVERIFY(!Navigator::instance().maybePop());
        QVERIFY(Navigator::instance().contains(id));
        QCOMPARE(Navigator::instance().depth(), 3);
        QCOMPARE(calls.confirm + calls.cancel, 0);
    }

private:
    // Made anew in init(), so each test starts with no time passed and no timers left over from
    // the one before.
    std::unique_ptr<ManualScheduler> _clock;
};

QTEST_MAIN(TestCustomDialog)
#include "tst_custom_dialog.moc"
