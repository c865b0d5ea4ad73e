/*
 * Keeps a countdown with its cutover flag, and sends usage ticks to the service. The countdown has
 * no timer of its own: a caller drives it through cutDown. exitTick gathers the stored login and
 * the current page and passes them to chargeTick, whose completion callback then forgets the
 * login.
 */
#include "providers/login_provider.h"

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "routes/my_navigator_observer.h"
#include "utils/agent.h"

#include <QDebug>
#include <exception>

LoginProvider *LoginProvider::create(QQmlEngine *, QJSEngine *)
{
    return exposeToQml(ProviderCreate::get<LoginProvider>());
}

void LoginProvider::resetCountdown()
{
    _countdown = countdownStart;
    notifyListeners();
}

void LoginProvider::cutDown()
{
    // At zero further calls change nothing and notify nobody.
    if (_countdown <= 0)
        return;
    --_countdown;
    notifyListeners();
}

void LoginProvider::setCutover()
{
    _cutover = true;
    notifyListeners();
}

void LoginProvider::resetCountData()
{
    _countdown = countdownStart;
    _cutover = false;
    notifyListeners();
}

QString LoginProvider::_simpleConvertToValidJson(const QString &text)
{
    return MyNavigatorObserver::recordsOf(text);
}

QString LoginProvider::cutOptions(const QString &options)
{
    // Drops the first match and everything after it, then closes the brace again: "{id: 5,
    // lessonsStatus: [1], x: 2}" becomes "{id: 5}". Text without the marker is returned unchanged.
    const qsizetype cut = options.indexOf(QStringLiteral(", lessonsStatus"));
    return cut < 0 ? options : options.left(cut) + u'}';
}

void LoginProvider::chargeTick(const QString &device, qint64 loginId,
                               std::function<void(const QString &)> onMsg, const QString &options,
                               const QString &page, const QString &type, std::function<void()> done)
{
    // The shortened text is used twice, as it is and converted to records, so both describe the
    // same options.
    const QString cut = cutOptions(options);
    const Json params =
        MyNavigatorObserver::reportParams(loginId, type, device, page, cut, _simpleConvertToValidJson(cut));
    Agent::instance().asyncCall(
        QStringLiteral("tick"), params, this,
        [this, onMsg = std::move(onMsg), done = std::move(done)](const Json &result) {
            // An exception here, including one thrown by onMsg, is only logged, so `done` below
            // still runs; exitTick depends on that for its cleanup.
            try {
                qDebug().noquote() << QStringLiteral("tick response: ") + json::qs(json::dump(result));
                // Only an error number above zero reaches onMsg and the listeners.
                if (json::isErrorMap(result) && json::errorNumber(result) > 0) {
                    // An absent or non-text message counts as none.
                    const QString msg = json::text(result.value("errmsg", Json()));
                    if (!msg.isEmpty() && onMsg)
                        onMsg(msg);
                    notifyListeners();
                }
            } catch (const std::exception &e) {
                qDebug().noquote() << QStringLiteral("计费数据异常: ") + QString::fromUtf8(e.what());
            }
            if (done)
                done();
        });
}

void LoginProvider::exitTick(std::function<void()> done)
{
    StorageService::cancelTimer();
    SettingsStore &sp = StorageService::sp();
    // Without a stored login the tick goes out with id 0.
    const qint64 loginId = sp.getInt(QStringLiteral("loginId")).value_or(0);
    const QString device = sp.getString(QStringLiteral("device_uuid")).value_or(QString());
    const MyNavigatorObserver &observer = MyNavigatorObserver::instance();
    const QString page = observer.currentPage().value_or(QString());
    const QString arguments = observer.currentArguments().value_or(QString());
    chargeTick(
        device, loginId, [](const QString &) {}, arguments, page, QStringLiteral("exit"),
        [done = std::move(done)] {
            // Removed once the reply has come, whether it reports an error or not; the id was read
            // before the call, so the report still carries it.
            StorageService::sp().remove(QStringLiteral("loginId"));
            if (done)
                done();
        });
}

#include "moc_login_provider.cpp"
