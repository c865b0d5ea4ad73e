#include "utils/app_updater.h"

#include "base/provider_create.h"
#include "base/storage_service.h"
#include "build_settings.h"
#include "dilog/update_dialog.h"
#include "platform/file_opener.h"
#include "platform/window_manager.h"
#include "providers/update_provider.h"
#include "routes/my_navigator_observer.h"
#include "routes/navigator.h"
#include "utils/agent.h"
#include "utils/file_digest.h"
#include "utils/scheduler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <cmath>

namespace {

AppUpdater *g_updater = nullptr;

const QString kCurrentTaskId = QStringLiteral("current_task_id");
const QString kIsDownloadCompleted = QStringLiteral("is_download_completed");
const QString kApkPath = QStringLiteral("apk_path");

QString progressKey(const QString &version)
{
    return version + QStringLiteral("_progress");
}
QString totalKey(const QString &version)
{
    return version + QStringLiteral("_total");
}

// Megabytes as the nearest whole number.
QString megabytes(qint64 bytes)
{
    return QString::number(std::llround(double(bytes) / 1048576.0));
}

bool onSignInPage()
{
    return MyNavigatorObserver::instance().currentPage() == QLatin1String("login");
}

void print(const QString &line)
{
    qDebug().noquote() << line;
}

} // namespace

// One running download.
struct AppUpdater::Transfer
{
    QString version;
    AppVersionInfo info;
    QUrl url;
    QString path;
    DownloadDone done;
    qint64 start = 0;   // bytes already on disk that this transfer continues
    qint64 total = 0;   // total bytes of the installer, 0 while unknown
    qint64 written = 0; // bytes this transfer wrote after `start`
    QFile file;
    bool sinkOpen = false;
    bool discard = false;       // the body is not installer bytes
    bool rangeRejected = false; // 416
    bool restartedFromZero = false;
    QString failure;
    bool forgetPartial = false; // the failure leaves nothing worth resuming
};

AppUpdater &AppUpdater::instance()
{
    static AppUpdater updater(nullptr);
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
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
    }
    delete std::exchange(_network, nullptr);
}

QString AppUpdater::runningVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString::fromLatin1(BuildSettings::appVersion) : version;
}

UpdateProvider *AppUpdater::provider() const
{
    return ProviderCreate::get<UpdateProvider>();
}

QNetworkAccessManager *AppUpdater::network()
{
    if (!_network)
        _network = new QNetworkAccessManager(this);
    return _network;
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

bool AppUpdater::prepareDirectory(QString *error) const
{
    const QString dir = installerDirectory();
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("无法创建目录 %1").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // Nobody else may put a file where the installer is opened from.
    if (!QFile::setPermissions(dir,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("无法设置目录权限 %1").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    return true;
}

// ---- settings ----

AppUpdater::DownloadProgress AppUpdater::getDownloadProgress(const QString &version)
{
    const SettingsStore &sp = StorageService::sp();
    return {sp.getInt(progressKey(version)).value_or(0), sp.getInt(totalKey(version)).value_or(0)};
}

void AppUpdater::saveDownloadProgress(const QString &version, qint64 progress, qint64 total)
{
    SettingsStore &sp = StorageService::sp();
    sp.setInt(progressKey(version), progress);
    sp.setInt(totalKey(version), total);
}

void AppUpdater::clearDownloadProgress(const QString &version)
{
    SettingsStore &sp = StorageService::sp();
    sp.remove(progressKey(version));
    sp.remove(totalKey(version));
    sp.remove(kCurrentTaskId);
}

// ---- checks ----

void AppUpdater::startFromSignInPage(QObject *page)
{
    checkUpdate(page);
    startPeriodicCheck();
}

void AppUpdater::checkUpdate(QObject *context)
{
    _context = context;
    const QString version = runningVersion();
    Json params = Json::object();
    params["app_version"] = json::str(version);
    Agent::instance().asyncCall(QStringLiteral("checkNewVersion"), params, this,
                                [this, version](const Json &result) { onCheckResult(version, result); });
}

void AppUpdater::startPeriodicCheck()
{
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
    UpdateProvider *holder = provider();
    AppVersionEntity entity;
    if (!json::isErrorMap(result)) {
        if (!result.is_object()) {
            print(QStringLiteral("更新检查失败: ") + QStringLiteral("返回的数据不是 JSON 对象"));
            return;
        }
        const std::optional<AppVersionEntity> read = jsonConvert().convert<AppVersionEntity>(result);
        if (!read) {
            print(QStringLiteral("更新检查失败: ") + QStringLiteral("无法读取返回的数据"));
            return;
        }
        entity = *read;
    }
    if (!entity.update || !entity.info) {
        holder->updateVersionInfo(false, std::nullopt);
        return;
    }
    if (holder->isDownloadCompleted()) {
        if (onSignInPage())
            showUpdateDialog(_context, *entity.info);
        return;
    }
    holder->updateVersionInfo(true, entity.info);
    if (holder->isDownloading()) {
        print(QStringLiteral("已有下载任务正在进行，跳过本次下载"));
        return;
    }
    _downloadExe(version, *entity.info, [this](const std::optional<QString> &failure) {
        if (!failure)
            return;
        print(QStringLiteral("更新包下载失败: ") + *failure);
        provider()->updateDownloadStatus(false);
    });
}

// ---- download ----

void AppUpdater::_downloadExe(const QString &version, const AppVersionInfo &info, DownloadDone done)
{
    UpdateProvider *holder = provider();
    if (holder->isDownloading() || _transfer) {
        print(QStringLiteral("已有下载任务，无法开始新下载"));
        return;
    }
    holder->updateDownloadStatus(true);
    SettingsStore &sp = StorageService::sp();
    sp.setString(kCurrentTaskId, version);
    sp.setBool(kIsDownloadCompleted, false);
    const DownloadProgress stored = getDownloadProgress(version);

    _transfer = std::make_unique<Transfer>();
    Transfer &t = *_transfer;
    t.version = version;
    t.info = info;
    t.done = std::move(done);
    t.url = QUrl(info.downloadUrlWin, QUrl::StrictMode);
    t.path = installerPath();

    // Nothing is downloaded that could not be checked before it is opened.
    if (info.md5.trimmed().isEmpty() || info.filesize <= 0) {
        failDownload(QStringLiteral("更新包没有提供大小和 MD5，无法校验"));
        return;
    }
    const QString scheme = t.url.scheme().toLower();
    if (!t.url.isValid() || t.url.host().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        failDownload(QStringLiteral("下载地址无效: ") + info.downloadUrlWin);
        return;
    }
    QString error;
    if (!prepareDirectory(&error)) {
        failDownload(error);
        return;
    }
    const QFileInfo onDisk(t.path);
    if (onDisk.isSymLink() || (onDisk.exists() && !onDisk.isFile())) {
        if (!QFile::remove(t.path)) {
            failDownload(QStringLiteral("无法替换 %1").arg(t.path));
            return;
        }
    }
    // Resume only over bytes that are really there.
    const qint64 have = QFileInfo(t.path).isFile() ? QFileInfo(t.path).size() : 0;
    t.start = qBound<qint64>(0, stored.progress, have);
    t.total = stored.total;
    startTransfer();
}

void AppUpdater::startTransfer()
{
    Transfer &t = *_transfer;
    t.sinkOpen = false;
    t.discard = false;
    t.rangeRejected = false;
    t.written = 0;
    QNetworkRequest request(t.url);
    request.setTransferTimeout(int(std::chrono::milliseconds(stallTimeout).count()));
    // The bytes as stored: a compressed transfer would not line up with the ranges.
    request.setRawHeader("Accept-Encoding", "identity");
    if (t.start > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(t.start) + '-');
    QNetworkReply *reply = network()->get(request);
    _reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onData(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 length) { onProgress(reply, received, length); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

bool AppUpdater::openSink(QNetworkReply *reply)
{
    Transfer &t = *_transfer;
    if (t.sinkOpen)
        return !t.discard;
    t.sinkOpen = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 416) {
        t.rangeRejected = t.start > 0;
        t.discard = true;
        return false;
    }
    if (status != 200 && status != 206) {
        t.discard = true; // an error page; the finished reply reports it
        return false;
    }
    if (status == 206) {
        // "bytes <first>-<last>/<size>": it must continue exactly where the file ends.
        const QByteArray range = reply->rawHeader("Content-Range").trimmed();
        const QByteArray first =
            range.startsWith("bytes ") ? range.mid(6, range.indexOf('-') - 6) : QByteArray();
        bool ok = false;
        if (first.toLongLong(&ok) != t.start || !ok) {
            t.failure = QStringLiteral("服务器续传的位置不对: ") + QString::fromLatin1(range);
            t.forgetPartial = true;
            t.discard = true;
            reply->abort();
            return false;
        }
    } else if (t.start > 0) {
        // The whole file came back for a ranged request: start it over.
        t.start = 0;
        t.total = 0;
    }
    t.file.setFileName(t.path);
    const QIODevice::OpenMode mode =
        t.start > 0 ? QIODevice::ReadWrite : (QIODevice::WriteOnly | QIODevice::Truncate);
    if (!t.file.open(mode) || (t.start > 0 && (!t.file.resize(t.start) || !t.file.seek(t.start)))) {
        t.failure = QStringLiteral("无法写入 %1: %2").arg(t.path, t.file.errorString());
        t.discard = true;
        reply->abort();
        return false;
    }
    return true;
}

void AppUpdater::onData(QNetworkReply *reply)
{
    if (reply != _reply || !_transfer)
        return;
    Transfer &t = *_transfer;
    if (!openSink(reply)) {
        reply->readAll();
        return;
    }
    const QByteArray bytes = reply->readAll();
    const qint64 wrote = t.file.write(bytes);
    t.written += qMax<qint64>(0, wrote);
    if (wrote != bytes.size()) {
        t.failure = QStringLiteral("无法写入 %1: %2").arg(t.path, t.file.errorString());
        t.discard = true;
        reply->abort();
    }
}

void AppUpdater::onProgress(QNetworkReply *reply, qint64 received, qint64 length)
{
    if (reply != _reply || !_transfer)
        return;
    Transfer &t = *_transfer;
    if (!openSink(reply) || length <= 0)
        return;
    const qint64 downloaded = t.start + received;
    if (t.total < 1)
        t.total = length;
    saveDownloadProgress(t.version, downloaded, t.total);
    provider()->updateProgress(megabytes(downloaded), megabytes(t.total),
                               double(downloaded) / double(t.total));
}

void AppUpdater::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != _reply || !_transfer)
        return;
    _reply = nullptr;
    Transfer &t = *_transfer;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError || status == 416)
        openSink(reply); // a reply without a body
    if (t.file.isOpen()) {
        t.file.flush();
        t.file.close();
        // What is on disk now, whatever the last progress report said: a later attempt
        // resumes exactly where the file ends.
        if (t.written > 0)
            saveDownloadProgress(t.version, t.start + t.written, t.total);
    }

    if (t.rangeRejected && !t.restartedFromZero) {
        // The stored position is past what the server has: start again from zero.
        t.restartedFromZero = true;
        StorageService::sp().remove(progressKey(t.version));
        StorageService::sp().remove(totalKey(t.version));
        QFile::remove(t.path);
        t.start = 0;
        t.total = 0;
        startTransfer();
        return;
    }
    if (!t.failure.isEmpty()) {
        if (t.forgetPartial) {
            QFile::remove(t.path);
            clearDownloadProgress(t.version);
            provider()->updateProgress(QStringLiteral("0"), QStringLiteral("0"), 0.0);
        }
        failDownload(t.failure);
        return;
    }
    if (reply->error() != QNetworkReply::NoError || (status != 200 && status != 206)) {
        failDownload(status >= 400 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString());
        return;
    }
    QString why;
    if (!verifyInstaller(t.path, t.info, &why)) {
        // A bad file is not worth resuming: the next attempt starts from zero.
        QFile::remove(t.path);
        clearDownloadProgress(t.version);
        provider()->updateProgress(QStringLiteral("0"), QStringLiteral("0"), 0.0);
        failDownload(why);
        return;
    }
    completeDownload();
}

bool AppUpdater::verifyInstaller(const QString &path, const AppVersionInfo &info, QString *why)
{
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile()) {
        *why = QStringLiteral("安装文件不是普通文件");
        return false;
    }
    if (info.filesize <= 0 || info.md5.trimmed().isEmpty()) {
        *why = QStringLiteral("没有可供校验的大小和 MD5");
        return false;
    }
    if (file.size() != info.filesize) {
        *why =
            QStringLiteral("文件大小不符（应为 %1 字节，实为 %2 字节）").arg(info.filesize).arg(file.size());
        return false;
    }
    QString error;
    const QByteArray digest = FileDigest::md5Hex(path, &error);
    if (digest.isEmpty()) {
        *why = QStringLiteral("无法读取安装文件: ") + error;
        return false;
    }
    if (QString::fromLatin1(digest).compare(info.md5.trimmed(), Qt::CaseInsensitive) != 0) {
        *why = QStringLiteral("MD5 不符（应为 %1，实为 %2）")
                   .arg(info.md5.trimmed(), QString::fromLatin1(digest));
        return false;
    }
    return true;
}

void AppUpdater::failDownload(const QString &failure)
{
    std::unique_ptr<Transfer> t = std::move(_transfer);
    print(QStringLiteral("下载异常: ") + failure);
    provider()->updateDownloadStatus(false);
    if (t && t->done)
        t->done(failure);
}

void AppUpdater::completeDownload()
{
    std::unique_ptr<Transfer> t = std::move(_transfer);
    const qint64 size = QFileInfo(t->path).size();
    UpdateProvider *holder = provider();
    clearDownloadProgress(t->version);
    holder->updateApkPath(QDir::fromNativeSeparators(t->path));
    holder->updateDownloadStatus(false);
    holder->updateDownloadCompleted();
    // Complete is complete, whether or not the server announced a length.
    holder->updateProgress(megabytes(size), megabytes(size), 1.0);
    SettingsStore &sp = StorageService::sp();
    sp.setString(kApkPath, t->path);
    sp.setBool(kIsDownloadCompleted, true);
    _installerInfo = t->info;
    if (t->done)
        t->done(std::nullopt);
    // The offer this file was checked against, whatever later checks have said.
    if (onSignInPage() && _context)
        showUpdateDialog(_context, t->info);
}

// ---- dialog and install ----

quint64 AppUpdater::showUpdateDialog(QObject *context, const AppVersionInfo &info)
{
    if (!context)
        return 0;
    UpdateProvider *holder = provider();
    holder->changeIsShow(true);
    auto *state = new UpdateDialogState(info, this);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const quint64 id = Navigator::instance().showDialog(
        QStringLiteral("UpdateDialog"), {{QStringLiteral("dialog"), QVariant::fromValue(state)}}, context);
    if (!id) {
        delete state;
        holder->changeIsShow(false);
        return 0;
    }
    state->attach(id);
    return id;
}

bool AppUpdater::tapStripButton(QObject *page)
{
    UpdateProvider *holder = provider();
    if (holder->progress() != 1.0 || holder->isDialogShown() || !page || !holder->versionInfo())
        return false;
    return showUpdateDialog(page, *holder->versionInfo()) != 0;
}

bool AppUpdater::tapStrip(QObject *page)
{
    UpdateProvider *holder = provider();
    if (!(holder->progress() < 1.0) || holder->isDialogShown() || !holder->versionInfo())
        return false;
    return showUpdateDialog(page, *holder->versionInfo()) != 0;
}

bool AppUpdater::installApk(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    const QFileInfo file(native);
    if (native.isEmpty() || (!file.exists() && !file.isSymLink())) {
        print(QStringLiteral("安装文件不存在"));
        return false;
    }
    if (_installing)
        return true;
    // Checked again right before it runs: the file may have changed since its download.
    QString why;
    if (!_installerInfo) {
        print(QStringLiteral("安装失败: ") + QStringLiteral("安装文件未经校验"));
        return false;
    }
    if (!verifyInstaller(native, *_installerInfo, &why)) {
        print(QStringLiteral("安装失败: ") + why);
        return false;
    }
    if (!FileOpener::instance().open(native, &why)) {
        print(QStringLiteral("安装失败: ") + why);
        return false;
    }
    _installing = true;
    Scheduler::instance().after(this, installDelay, [this] {
        WindowManager::instance().minimize();
        WindowManager::instance().close();
        _exit(0);
    });
    return true;
}

#include "moc_app_updater.cpp"
