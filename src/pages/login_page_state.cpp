/*
 * Runs the sign-in page on timers from Scheduler: a two-layer slideshow that keeps itself going, a
 * one-minute idle countdown and a one-minute metering report. A successful sign-in stores the id,
 * clears the ended flag, pushes the index route above this page and starts the last two, so the
 * page's callbacks serve the whole signed-in period. That period can end through the idle dialog
 * or the refused-charge dialog; both go through claimEnd, so only the first one navigates and
 * reports. The idle count itself lives in LoginProvider, while the slideshow is computed from each
 * layer's start time.
 */
#include "pages/login_page_state.h"

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "build_settings.h"
#include "components/toast.h"
#include "dilog/custom_dialog.h"
#include "pages/login_first_frost.h"
#include "providers/login_provider.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "utils/agent.h"
#include "utils/picture_ahead.h"
#include "utils/scheduler.h"

#include <QDebug>
#include <QEasingCurve>
#include <QPointF>
#include <QUuid>

namespace {

const QString kLoginId = QStringLiteral("loginId");

// The two control points are (0, 0) and (0.58, 1), and the third point is the end of the segment;
// the start (0, 0) is implied. Qt needs the last segment to end at (1, 1) for a complete curve. It
// rises fast and flattens towards the end.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

// Built on the first call and shared by reference afterwards. The count is odd (13), which lets a
// layer that steps by two reach every entry; see completeLayer.
const QList<LoginPageState::Slogan> &LoginPageState::slogans()
{
    static const QList<Slogan> list{
        {QStringLiteral("每一道认真做完的题，都在悄悄为你铺路"), QStringLiteral("——致正在努力的你")},
        {QStringLiteral("今天多弄懂一个知识点，明天就少一分慌张"), QStringLiteral("——学习手记")},
        {QStringLiteral("慢一点没关系，只要每天都在向前"), QStringLiteral("——晨读笔记")},
        {QStringLiteral("错题不是失败，是下一次答对的开始"), QStringLiteral("——错题本里的话")},
        {QStringLiteral("把难题拆成小步，一步一步就能走到终点"), QStringLiteral("——解题心得")},
        {QStringLiteral("专注的一小时，胜过分心的一整天"), QStringLiteral("——自习室的黑板")},
        {QStringLiteral("好奇心是最好的老师，提问是最好的开始"), QStringLiteral("——课堂随想")},
        {QStringLiteral("书页翻过的声音，是成长的脚步声"), QStringLiteral("——夜读时光")},
        {QStringLiteral("坚持把小事做好，就是了不起的本事"), QStringLiteral("——写给同学的信")},
        {QStringLiteral("不和别人比速度，只和昨天的自己比进步"), QStringLiteral("——成长日记")},
        {QStringLiteral("装进脑子里的知识，走到哪里都带得走"), QStringLiteral("——学堂寄语")},
        {QStringLiteral("遇到不会的题先别急，静下心来再读一遍"), QStringLiteral("——考前提醒")},
        {QStringLiteral("今天播下的每一粒种子，都会在未来开花"), QStringLiteral("——禾嘉学堂")},
    };
    return list;
}

LoginPageState::LoginPageState(QObject *parent) : QObject(parent)
{
    // The layers start one apart and each advances by two, so together they show the pictures and
    // slogans in list order.
    _layers[0].index = 0;
    _layers[0].sloganIndex = 0;
    _layers[1].index = 1;
    _layers[1].sloganIndex = 1;
    _initLocalBackgrounds();
}

// The idle timer and the slideshow's pending timers are owned by this page and die with it.
LoginPageState::~LoginPageState() = default;

LoginProvider *LoginPageState::provider() const
{
    return ProviderCreate::get<LoginProvider>();
}

void LoginPageState::componentComplete()
{
    // The slideshow's timers renew themselves, so a second start would run a second chain beside
    // the first.
    if (_shown)
        return;
    _shown = true;
    _setupAnimationListeners();
    startLayer(0);
}

void LoginPageState::setPhone(const QString &phone)
{
    if (_phone == phone)
        return;
    _phone = phone;
    Q_EMIT phoneChanged();
}

void LoginPageState::setPassword(const QString &password)
{
    if (_password == password)
        return;
    _password = password;
    Q_EMIT passwordChanged();
}

// ---- Sign-in

void LoginPageState::toLogin()
{
    // The checks run before the in-progress flag is set, so an empty field gives its toast and
    // leaves the page ready for another try.
    if (_phone.isEmpty()) {
        ToastNoInit::show(this, QStringLiteral("请输入手机号"));
        return;
    }
    if (_password.isEmpty()) {
        ToastNoInit::show(this, QStringLiteral("请输入密码"));
        return;
    }
    // A second click or Enter while a request is pending is dropped here. The reply clears the
    // flag whatever its outcome.
    if (_isLogging)
        return;
    _isLogging = true;
    Q_EMIT isLoggingChanged();

    const QString device = getUuidStr();
    const QString version = QString::fromLatin1(BuildSettings::appVersion);
    Json params = Json::object();
    params["mobile"] = json::str(_phone);
    params["password"] = json::str(_password);
    params["device_id"] = json::str(device);
    params["app_version"] = json::str(version);
    params["platform"] = "windows";

    // The reply is dropped when this page is gone.
    Agent::instance().asyncCall(QStringLiteral("login"), params, this, [this](const Json &result) {
        // Only an error map with a positive number shows its message. A reply that is neither that
        // nor a whole number changes nothing but the in-progress flag below.
        if (json::isErrorMap(result) && json::errorNumber(result) > 0) {
            ToastNoInit::show(this, json::text(result.value("errmsg", Json())));
        } else if (result.is_number_integer()) {
            const qint64 loginId = result.get<qint64>();
            qDebug().noquote() << QStringLiteral("login===") + QString::number(loginId);
            StorageService::sp().setInt(kLoginId, loginId);
            // Opens the new period: claimEnd can succeed once more. It has to be cleared before
            // the timers below can lead to a dialog, or the flag left by an earlier period would
            // block every way out.
            _ended = false;
            Navigator::instance().pushNamed(QStringLiteral("index"));
            getChargeTick(loginId);
            noAction();
            isPreparation();
        }
        _isLogging = false;
        Q_EMIT isLoggingChanged();
    });
}

QString LoginPageState::getUuidStr()
{
    bool typeError = false;
    if (const std::optional<QString> stored = StorageService::deviceUuid(&typeError))
        return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    StorageService::sp().setString(QStringLiteral("device_uuid"), id);
    // Written out at once, so that the id is the same at the next start even if this run ends
    // abruptly.
    StorageService::sp().sync();
    return id;
}

void LoginPageState::isPreparation()
{
    // The stored flag becomes true only when the text of "app" equals the one value compared
    // below; any other text stores false. An error with a positive number shows its message and
    // leaves the flag alone.
    Agent::instance().asyncCall(
        QStringLiteral("checkPrepare"), Json::object(), this, [this](const Json &result) {
            if (json::isErrorMap(result) && json::errorNumber(result) > 0) {
                ToastNoInit::show(this, json::text(result.value("errmsg", Json())));
                return;
            }
            // Without "app" (a failure on our side too) the flag of an earlier sign-in stays.
            if (json::has(result, "app"))
                StorageService::sp().setBool(QStringLiteral("isPreparation"),
                                             json::text(result.value("app", Json())) ==
                                                 QLatin1String("vorelia_prepare"));
        });
}

// ---- Idle countdown

void LoginPageState::noAction()
{
    provider()->resetCountData();
    // Without this a second sign-in on the same page would leave two timers running and the count
    // would fall twice as fast.
    if (_timer)
        _timer->cancel();
    _timer = Scheduler::instance().every(this, std::chrono::milliseconds(idleTickMs), [this] { idleTick(); });
}

bool LoginPageState::idleTimerActive() const
{
    // The pointer is a QPointer, so a timer that has been deleted reads as null and counts as
    // inactive.
    return _timer && _timer->isActive();
}

// While the count is above zero a tick only lowers it. The first tick that finds it used up sets
// the cutover flag and opens the dialog; the flag keeps the following ticks from opening another
// one on top.
void LoginPageState::idleTick()
{
    LoginProvider *login = provider();
    if (login->countdown() > 0) {
        login->cutDown();
    } else if (!login->cutover()) {
        login->setCutover();
        openIdleDialog();
    }
}

// Asks whether the student is still there, with ten seconds to answer. Confirming only refills the
// count, as the idle timer was never stopped; the cancel callback is the way out that ends the
// period.
void LoginPageState::openIdleDialog()
{
    CustomDialogArgs args;
    args.isOnlyConfirm = true;
    args.timeCutdown = true;
    args.time = 10;
    args.comfirmAutoClose = true;
    args.cancelAutoClose = false;
    // The dialog holds the callback and may call it when the page is gone, so it checks a guarded
    // pointer instead of using the page directly.
    const QPointer<LoginPageState> self(this);
    args.onCancel = [self] {
        if (!self || !self->claimEnd())
            return;
        qDebug().noquote() << QStringLiteral("onConfirm超过10秒未操作，请返回登录页");
        Navigator::instance().pushNamedAndRemoveAll(QStringLiteral("login"));
        self->exitCutTime();
    };
    showCustomDialog(
        QString(), QStringLiteral("继续学习"), QStringLiteral("为防止课时消耗"), this,
        [] {
            qDebug().noquote() << QStringLiteral("未超过超过10秒继续学习");
            ProviderCreate::get<LoginProvider>()->resetCountData();
        },
        QStringLiteral("assets/images/time_out.png"), args);
}

// The idle timer stops first, so no further tick can touch the count once it is refilled for the
// next sign-in; the exit report comes last.
void LoginPageState::exitCutTime()
{
    if (_timer)
        _timer->cancel();
    provider()->resetCountData();
    exitTick();
}

void LoginPageState::exitTick()
{
    // The report outlives this page: the holder waits for it and forgets the sign-in id.
    provider()->exitTick();
}

// Tests and sets in one step, so it returns true once per signed-in period. If the refused-charge
// dialog is confirmed while the idle dialog still counts down, the idle one then gets false and
// neither navigates nor reports again. toLogin arms it anew.
bool LoginPageState::claimEnd()
{
    if (_ended)
        return false;
    _ended = true;
    return true;
}

// ---- Metering

void LoginPageState::getChargeTick(qint64 loginId)
{
    qDebug().noquote() << QStringLiteral("login  void getChargeTick");
    // Read once for the period, like the sign-in id, so all its reports carry the same pair.
    const QString device = getUuidStr();
    const QPointer<LoginPageState> self(this);
    // setTimer cancels the timer of an earlier period first.
    StorageService::setTimer(
        Scheduler::instance().every(this, std::chrono::milliseconds(chargeTickMs), [self, device, loginId] {
            // Read at each tick, not when the timer is made, so the report names the page in use
            // at that minute. A page or arguments that are not set are sent as empty strings.
            const MyNavigatorObserver &observer = MyNavigatorObserver::instance();
            const QString page = observer.currentPage().value_or(QString());
            const QString arguments = observer.currentArguments().value_or(QString());
            qDebug().noquote() << QStringLiteral("chargeTickArgument==") + arguments;
            ProviderCreate::get<LoginProvider>()->chargeTick(
                device, loginId,
                [self](const QString &msg) {
                    if (self)
                        self->onChargeRefused(msg);
                },
                arguments, page, QStringLiteral("tick"));
        }));
}

// A refusal by itself ends nothing: the message is shown and the period ends only when the student
// confirms it. Until then both timers go on.
void LoginPageState::onChargeRefused(const QString &msg)
{
    qDebug().noquote() << QStringLiteral("chargeTickArgument=onSuccess=") + msg;
    CustomDialogArgs args;
    args.isOnlyConfirm = true;
    const QPointer<LoginPageState> self(this);
    showCustomDialog(
        QString(), QStringLiteral("确定"), msg, this,
        [self] {
            if (!self || !self->claimEnd())
                return;
            Navigator::instance().pushNamedAndRemoveAll(QStringLiteral("login"));
            // The page below is going: its idle timer stops with it, and now.
            if (self->_timer)
                self->_timer->cancel();
            self->exitTick();
        },
        QStringLiteral("assets/images/notifaction.png"), args);
}

// ---- Fields and back action

void LoginPageState::phoneSubmitted()
{
    Scheduler::instance().after(this, std::chrono::milliseconds(submitDelayMs),
                                [this] { Q_EMIT focusPasswordRequested(); });
}

void LoginPageState::passwordSubmitted()
{
    // toLogin reads the fields when the delay is over, so a change made within those 200 ms is
    // still sent.
    Scheduler::instance().after(this, std::chrono::milliseconds(submitDelayMs), [this] {
        Q_EMIT unfocusRequested();
        toLogin();
    });
}

bool LoginPageState::_onWillPop()
{
    const QDateTime now = Scheduler::instance().now();
    // The window is measured from the latest refused press and excludes its end. With presses at
    // 0, 1500 and 2300 ms the first two show the hint, and the third, 800 ms after the second,
    // leaves.
    if (lastBackPress && lastBackPress->msecsTo(now) < backWindowMs) {
        Q_EMIT leaveRequested();
        return true;
    }
    lastBackPress = now;
    ToastNoInit::show(this, QStringLiteral("再按一次退出应用"));
    return false;
}

// ---- Slideshow

QString LoginPageState::backgroundImage(int number)
{
    return QStringLiteral("assets/images/login_bg_%1.png").arg(number);
}

QUrl LoginPageState::backgroundSource(int index) const
{
    // An index outside the list gives an empty URL.
    return index >= 0 && index < _backgroundImages.size() ? PictureAhead::source(_backgroundImages.at(index))
                                                          : QUrl();
}

QList<QPair<QString, QSize>> LoginPageState::cardPictures()
{
    return {{QStringLiteral("assets/images/logo.png"), QSize(480, 400)},
            {QStringLiteral("assets/images/login_btn.png"), QSize(640, 160)}};
}

QUrl LoginPageState::cardSource(const QString &path) const
{
    return PictureAhead::source(path);
}

QUrl LoginPageState::firstFrostSource(double windowWidth, double windowHeight, const QRectF &card) const
{
    // Picture 1 is index 0 of the list, the one layer 0 shows first, so the backdrop fits what is
    // behind the card at the start.
    const QUrl slide = PictureAhead::source(backgroundImage(1));
    const QSize window(qRound(windowWidth), qRound(windowHeight));
    // The "image" scheme tells that the slide is served by an image provider, that is, decoded
    // ahead. With any other source there is nothing to work the backdrop out from in time.
    if (slide.scheme() != QLatin1String("image") || window.isEmpty() || card.isEmpty())
        return QUrl();
    // The id carries the whole geometry, so parseId can recover it from the URL alone: a 1280 x
    // 720 window with a 400 x 400 card at (440, 160) gives "frost/1280x720/440,160,400,400".
    return QUrl(QStringLiteral("image://%1/%2")
                    .arg(QLatin1String(PictureAhead::providerName), LoginFirstFrost::id(window, card)));
}

void LoginPageState::_initLocalBackgrounds()
{
    _backgroundImages.clear();
    for (int i = 1; i <= 9; ++i)
        _backgroundImages.append(backgroundImage(i));
}

QVariantList LoginPageState::sloganList() const
{
    QVariantList list;
    for (const Slogan &s : slogans())
        list.append(QVariant(QStringList{s.text, s.source}));
    return list;
}

// Starts one showing and books both its end and the other layer's start, which keeps the show
// going without a repeating timer. Layer 0 runs from 0 to 20 s, layer 1 from 15 to 35 s, layer 0
// again from 30 s. Twice the overlap start must stay above the slide duration, or a layer would be
// restarted while still running.
void LoginPageState::startLayer(int layer)
{
    Layer &l = _layers[layer];
    l.running = true;
    l.startedAt = Scheduler::instance().now();
    Q_EMIT slideshowChanged();
    Scheduler::instance().after(this, std::chrono::milliseconds(slideDurationMs),
                                [this, layer] { completeLayer(layer); });
    Scheduler::instance().after(this, std::chrono::milliseconds(slideOverlapStartMs),
                                [this, layer] { startLayer(1 - layer); });
}

void LoginPageState::completeLayer(int layer)
{
    Layer &l = _layers[layer];
    const int pictures = int(_backgroundImages.size());
    const int sloganCount = int(slogans().size());
    // Steps of two over nine pictures: layer 0 shows 0, 2, 4, 6, 8, 1 and so on, layer 1 shows 1,
    // 3, 5, 7, 0. The count has to be odd for each layer to reach every picture.
    l.index = (l.index + 2) % pictures;
    l.sloganIndex = (l.sloganIndex + 2) % sloganCount;
    l.running = false;
    // A layer that is not running stands at progress 0, fully opaque, so the finished one must go
    // behind the other as it takes its next picture. All of this changes before the one signal, so
    // the view doesn't see half of it.
    _frontLayer = layer == 0 ? QStringLiteral("background") : QStringLiteral("foreground");
    Q_EMIT slideshowChanged();
}

// Computed from the start time on each call, so a late or skipped frame does not slow the
// animation. At 15 s it gives 0.75, the moment the other layer starts.
qreal LoginPageState::layerProgress(bool foreground) const
{
    const Layer &l = _layers[foreground ? 0 : 1];
    if (!l.running)
        return 0;
    const qint64 elapsed = l.startedAt.msecsTo(Scheduler::instance().now());
    return qBound(0.0, qreal(elapsed) / slideDurationMs, 1.0);
}

// Linear zoom from 1 to 1.5, so 1.25 at the middle; progress outside 0 to 1 is clamped.
qreal LoginPageState::scaleAt(qreal progress)
{
    return 1.0 + 0.5 * qBound(0.0, progress, 1.0);
}

// Opaque for the first three quarters, then an eased fade to 0. The 0.75 is slideOverlapStartMs
// over slideDurationMs and must follow them, or the fade would begin before the layer below is
// moving. At progress 0.875, t is 0.5 and the opacity about 0.32.
qreal LoginPageState::opacityAt(qreal progress)
{
    static const QEasingCurve curve = easeOut();
    const qreal t = qBound(0.0, (progress - 0.75) / 0.25, 1.0);
    return 1.0 - curve.valueForProgress(t);
}

#include "moc_login_page_state.cpp"
