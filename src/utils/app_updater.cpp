/*
 * Drives an update from version check to installer launch. Each check passes its reply to
 * onCheckResult, which either clears the offer, shows the dialog for an installer already
 * downloaded, or starts a transfer through _downloadExe. The transfer ends in failDownload or
 * completeDownload, and both write their outcome to the presenter, whose downloading and completed
 * flags steer the next check. installApk needs the offer held by the download object, so it
 * refuses to run until a download has left one there.
 */
#include "utils/app_updater.h"

#include "build_settings.h"
#include "utils/agent.h"
#include "utils/scheduler.h"
#include "utils/update_presenter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>

namespace {

// Borrowed, not owned: whoever passes an updater to setInstance must reset it before destroying
// that updater.
AppUpdater *g_updater = nullptr;

// Megabytes as the nearest whole number.
QString megabytes(qint64 bytes)
{
    // Halves round away from zero: 1572864 bytes are 1.5 and give 2, while anything below 524288
    // bytes gives 0.
    return QString::number(std::llround(double(bytes) / 1048576.0));
}

void print(const QString &line)
{
    qDebug().noquote() << line;
}

} // namespace

AppUpdater &AppUpdater::instance()
{
    static AppUpdater updater(nullptr);
    // The static's initialiser registers the routine once, on the first call. An application
    // object living in main is gone before function statics are destroyed, so leaving this to the
    // destructor would stop the network too late.
    static const bool endsWithTheApplication = [] {
        qAddPostRoutine([] { updater.endNetwork(); });
        return true;
    }();
    Q_UNUSED(endsWithTheApplication);
    return g_updater ? *g_updater : updater;
}

AppUpdater *AppUpdater::create(QQmlEngine *, QJSEngine *)
{
    AppUpdater *updater = &instance();
    // The QML engine would otherwise take ownership of what create() returns and delete an object
    // that C++ still holds.
    QJSEngine::setObjectOwnership(updater, QJSEngine::CppOwnership);
    return updater;
}

void AppUpdater::setInstance(AppUpdater *updater)
{
    g_updater = updater;
}

AppUpdater::AppUpdater(QObject *parent)
    : QObject(parent), _exit([](int code) { QCoreApplication::exit(code); })
{}

AppUpdater::~AppUpdater()
{
    // The download dies with the updater, without reporting to a holder that may be gone.
    endNetwork();
}

void AppUpdater::endNetwork()
{
    // Tests the pointer instead of calling download(), which would create a transfer object during
    // shutdown.
    if (_download)
        _download->endNetwork();
}

QString AppUpdater::runningVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString::fromLatin1(BuildSettings::appVersion) : version;
}

UpdatePresenter &AppUpdater::presenter()
{
    return UpdatePresenter::instance();
}

UpdateBackend &AppUpdater::backend()
{
    return UpdateBackend::instance();
}

UpdateBackend::Download &AppUpdater::download()
{
    // Kept for later transfers as well, which lets _downloadExe ask the same object whether one is
    // still running.
    if (!_download)
        _download = backend().makeDownload();
    return *_download;
}

QString AppUpdater::installerDirectory() const
{
    if (!_installerDirectory.isEmpty())
        return _installerDirectory;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/update");
}

QString AppUpdater::installerPath() const
{
    return QDir::toNativeSeparators(installerDirectory() + QStringLiteral("/update.exe"));
}

// ---- settings ----

AppUpdater::DownloadProgress AppUpdater::getDownloadProgress(const QString &version)
{
    return backend().storedProgress(version);
}

void AppUpdater::saveDownloadProgress(const QString &version, qint64 progress, qint64 total)
{
    backend().saveProgress(version, progress, total);
}

void AppUpdater::clearDownloadProgress(const QString &version)
{
    backend().clearProgress(version);
}

// ---- checks ----

void AppUpdater::startFromSignInPage(QObject *page)
{
    checkUpdate(page);
    startPeriodicCheck();
}

void AppUpdater::checkUpdate(QObject *context)
{
    // The guarded pointer turns null when the page is destroyed. The periodic check hands it back
    // in here, so checks go on without a page, but showUpdateDialog then opens nothing.
    _context = context;
    const QString version = runningVersion();
    Json params = Json::object();
    params["app_version"] = json::str(version);
    Agent::instance().asyncCall(QStringLiteral("checkNewVersion"), params, this,
                                [this, version](const Json &result) { onCheckResult(version, result); });
}

void AppUpdater::startPeriodicCheck()
{
    // A later sign-in page still gets its immediate check from startFromSignInPage, but shares the
    // running timer, which uses the context of whichever check came last.
    if (isPeriodicCheckRunning())
        return;
    _periodic = Scheduler::instance().every(this, checkInterval, [this] { checkUpdate(_context); });
}

bool AppUpdater::isPeriodicCheckRunning() const
{
    return _periodic && _periodic->isActive();
}

void AppUpdater::onCheckResult(const QString &version, const Json &result)
{
    UpdatePresenter &holder = presenter();
    // An error map offers no update.
    std::shared_ptr<const AppVersionInfo> offer;
    if (!json::isErrorMap(result)) {
        // An unreadable reply leaves the presenter as it was, whereas an error map goes on with a
        // null offer and clears the version shown.
        if (!result.is_object()) {
            print(QStringLiteral("更新检查失败: ") + QStringLiteral("返回的数据不是 JSON 对象"));
            return;
        }
        if (!backend().readOffer(result, &offer)) {
            print(QStringLiteral("更新检查失败: ") + QStringLiteral("无法读取返回的数据"));
            return;
        }
    }
    if (!offer) {
        holder.updateVersionInfo(false, nullptr);
        return;
    }
    // With an installer already downloaded, a check neither replaces the version info nor starts
    // another transfer; it only offers the dialog again while the sign-in page is showing.
    if (holder.isDownloadCompleted()) {
        if (holder.isSignInPageShown())
            showUpdateDialog(_context, *offer);
        return;
    }
    holder.updateVersionInfo(true, offer.get());
    if (holder.isDownloading()) {
        print(QStringLiteral("已有下载任务正在进行，跳过本次下载"));
        return;
    }
    _downloadExe(version, *offer, [this](const std::optional<QString> &failure) {
        if (!failure)
            return;
        print(QStringLiteral("更新包下载失败: ") + *failure);
        presenter().updateDownloadStatus(false);
    });
}

// ---- download ----

void AppUpdater::_downloadExe(const QString &version, const AppVersionInfo &info, DownloadDone done)
{
    UpdatePresenter &holder = presenter();
    // A refusal returns without calling `done`, so a caller must not wait for it.
    if (holder.isDownloading() || download().isRunning()) {
        print(QStringLiteral("已有下载任务，无法开始新下载"));
        return;
    }
    // Raised before start(): if start() reported a failure at once, raising the flag afterwards
    // would undo the false set by failDownload.
    holder.updateDownloadStatus(true);
    // Captured by the callback, so a call to setInstallerDirectory during the transfer cannot make
    // completeDownload look in another place.
    const QString path = installerPath();
    download().start(version, info, installerDirectory(), path,
                     [this, path, done = std::move(done)](const std::optional<QString> &failure) {
                         if (failure)
                             failDownload(*failure, done);
                         else
                             completeDownload(path, done);
                     });
}

bool AppUpdater::verifyInstaller(const QString &path, const AppVersionInfo &info, QString *why)
{
    return backend().verify(path, info, why);
}

// Nothing is retried here. Lowering the flag is what lets the next periodic check start the
// download again.
void AppUpdater::failDownload(const QString &failure, const DownloadDone &done)
{
    print(QStringLiteral("下载异常: ") + failure);
    presenter().updateDownloadStatus(false);
    if (done)
        done(failure);
}

void AppUpdater::completeDownload(const QString &path, const DownloadDone &done)
{
    const qint64 size = QFileInfo(path).size();
    UpdatePresenter &holder = presenter();
    // The holder gets forward slashes; installApk converts the path back to native separators.
    holder.updateApkPath(QDir::fromNativeSeparators(path));
    holder.updateDownloadStatus(false);
    holder.updateDownloadCompleted();
    // Complete is complete, whether or not the server announced a length.
    holder.updateProgress(megabytes(size), megabytes(size), 1.0);
    if (done)
        done(std::nullopt);
    // The offer this file was checked against, whatever later checks have said.
    if (holder.isSignInPageShown() && _context && installerInfo())
        showUpdateDialog(_context, *installerInfo());
}

// ---- dialog and install ----

quint64 AppUpdater::showUpdateDialog(QObject *context, const AppVersionInfo &info)
{
    if (!context)
        return 0;
    return presenter().showUpdateDialog(context, info, this);
}

bool AppUpdater::tapStripButton(QObject *page)
{
    UpdatePresenter &holder = presenter();
    const AppVersionInfo *info = holder.versionInfo();
    // Exact equality works because completeDownload passes the literal 1.0 as the progress. The
    // button thus answers only after completion, and tapStrip only before it.
    if (holder.progress() != 1.0 || holder.isDialogShown() || !page || !info)
        return false;
    return showUpdateDialog(page, *info) != 0;
}

bool AppUpdater::tapStrip(QObject *page)
{
    UpdatePresenter &holder = presenter();
    const AppVersionInfo *info = holder.versionInfo();
    // The negated comparison also turns away NaN, which a test for >= 1.0 would let through.
    if (!(holder.progress() < 1.0) || holder.isDialogShown() || !info)
        return false;
    return showUpdateDialog(page, *info) != 0;
}

bool AppUpdater::installApk(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    const QFileInfo file(native);
    // exists() follows links, so a link whose target is missing counts as present here and is left
    // to verifyInstaller.
    if (native.isEmpty() || (!file.exists() && !file.isSymLink())) {
        print(QStringLiteral("安装文件不存在"));
        return false;
    }
    // A second request during the 500 millisecond wait reports success without opening the
    // installer twice. The flag is set only after a successful opening, so a failed attempt can be
    // repeated.
    if (_installing)
        return true;
    // Checked again right before it runs: the file may have changed since its download.
    QString why;
    const AppVersionInfo *checked = installerInfo();
    if (!checked) {
        print(QStringLiteral("安装失败: ") + QStringLiteral("安装文件未经校验"));
        return false;
    }
    if (!verifyInstaller(native, *checked, &why)) {
        print(QStringLiteral("安装失败: ") + why);
        return false;
    }
    if (!presenter().openInstaller(native, &why)) {
        print(QStringLiteral("安装失败: ") + why);
        return false;
    }
    _installing = true;
    // Closing and exiting are put off, so the caller gets its result first.
    Scheduler::instance().after(this, installDelay, [this] {
        presenter().closeWindow();
        _exit(0);
    });
    return true;
}

#include "moc_app_updater.cpp"
