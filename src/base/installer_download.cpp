/*
 * Fetches an installer over HTTP into a given path, resuming an earlier partial download, and
 * accepts it only after its size and MD5 match. start checks the offer and the target, then
 * startTransfer sends the request, whose signals drive onData, onProgress and onFinished; openSink
 * settles for them what becomes of the body. One Transfer holds the state of an attempt, while the
 * progress keys in the settings store outlast it, so a later start can continue from them.
 */
#include "base/installer_download.h"

#include "base/storage_service.h"
#include "utils/file_digest.h"
#include "utils/update_presenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cmath>

namespace {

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
    // Halves round up: 1572864 bytes are 1.5 MB and give "2", while 1400000 bytes are about 1.34
    // MB and give "1".
    return QString::number(std::llround(double(bytes) / 1048576.0));
}

} // namespace

// One running download.
struct InstallerDownload::Transfer
{
    QString version;
    AppVersionInfo info;
    QUrl url;
    QString path;
    Done done;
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

InstallerDownload::InstallerDownload(QObject *parent) : QObject(parent) {}

InstallerDownload::~InstallerDownload()
{
    // The download dies with its owner, without reporting to a holder that may be gone.
    endNetwork();
}

void InstallerDownload::endNetwork()
{
    if (_reply) {
        // abort() emits finished at once, so the signals are cut first; otherwise onFinished would
        // run and report a failure.
        _reply->disconnect(this);
        _reply->abort();
    }
    delete std::exchange(_network, nullptr);
}

QNetworkAccessManager *InstallerDownload::network()
{
    if (!_network)
        _network = new QNetworkAccessManager(this);
    return _network;
}

// ---- progress keys ----

InstallerDownload::Progress InstallerDownload::storedProgress(const QString &version)
{
    const SettingsStore &sp = StorageService::sp();
    return {sp.getInt(progressKey(version)).value_or(0), sp.getInt(totalKey(version)).value_or(0)};
}

void InstallerDownload::saveProgress(const QString &version, qint64 progress, qint64 total)
{
    SettingsStore &sp = StorageService::sp();
    sp.setInt(progressKey(version), progress);
    sp.setInt(totalKey(version), total);
}

void InstallerDownload::clearProgress(const QString &version)
{
    SettingsStore &sp = StorageService::sp();
    sp.remove(progressKey(version));
    sp.remove(totalKey(version));
    sp.remove(kCurrentTaskId);
}

// ---- start ----

bool InstallerDownload::prepareDirectory(const QString &dir, QString *error) const
{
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

void InstallerDownload::start(const QString &version, const AppVersionInfo &info, const QString &directory,
                              const QString &path, Done done)
{
    SettingsStore &sp = StorageService::sp();
    sp.setString(kCurrentTaskId, version);
    sp.setBool(kIsDownloadCompleted, false);
    const Progress stored = storedProgress(version);

    // Made before the checks below because finish() takes the callback from it; a refused offer
    // therefore reports through `done` before start returns.
    _transfer = std::make_unique<Transfer>();
    Transfer &t = *_transfer;
    t.version = version;
    t.info = info;
    t.done = std::move(done);
    t.url = QUrl(info.downloadUrlWin, QUrl::StrictMode);
    t.path = path;

    // Nothing is downloaded that could not be checked before it is opened.
    if (info.md5.trimmed().isEmpty() || info.filesize <= 0) {
        finish(QStringLiteral("更新包没有提供大小和 MD5，无法校验"));
        return;
    }
    const QString scheme = t.url.scheme().toLower();
    if (!t.url.isValid() || t.url.host().isEmpty() || (scheme != u"https" && scheme != u"http")) {
        finish(QStringLiteral("下载地址无效: ") + info.downloadUrlWin);
        return;
    }
    QString error;
    if (!prepareDirectory(directory, &error)) {
        finish(error);
        return;
    }
    const QFileInfo onDisk(t.path);
    // A link would send the writes to its target, and isSymLink also catches one whose target is
    // missing, for which exists() is false. remove() takes away the link itself; a directory
    // cannot be removed this way and ends the attempt.
    if (onDisk.isSymLink() || (onDisk.exists() && !onDisk.isFile())) {
        if (!QFile::remove(t.path)) {
            finish(QStringLiteral("无法替换 %1").arg(t.path));
            return;
        }
    }
    // Resume only over bytes that are really there.
    const qint64 have = QFileInfo(t.path).isFile() ? QFileInfo(t.path).size() : 0;
    // The smaller of the stored position and the file size wins: 5000 stored with 3000 on disk
    // resumes at 3000, and so does 3000 stored with 5000 on disk, where openSink cuts off the rest
    // on a partial reply.
    t.start = qBound<qint64>(0, stored.progress, have);
    t.total = stored.total;
    startTransfer();
}

// ---- transfer ----

void InstallerDownload::startTransfer()
{
    // Only what belongs to one request is reset. restartedFromZero is kept, since onFinished also
    // comes here for its restart and must not do so twice.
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
    // Each handler gets the reply it was connected to and compares it with _reply, so a late
    // signal from a replaced request is ignored.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onData(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 length) { onProgress(reply, received, length); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

// "bytes <first>-<last>/<size>": a partial reply must continue exactly where the file ends.
bool InstallerDownload::acceptsRange(QNetworkReply *reply)
{
    Transfer &t = *_transfer;
    const QByteArray range = reply->rawHeader("Content-Range").trimmed();
    // For "bytes 3000-9999/10000" the dash is at index 10, so four characters from index 6 give
    // "3000". A missing header leaves this empty.
    const QByteArray first = range.startsWith("bytes ") ? range.mid(6, range.indexOf('-') - 6) : QByteArray();
    bool ok = false;
    // A failed parse yields 0, which would equal a start of 0, so `ok` must hold too.
    if (first.toLongLong(&ok) == t.start && ok)
        return true;
    t.failure = QStringLiteral("服务器续传的位置不对: ") + QString::fromLatin1(range);
    t.forgetPartial = true;
    t.discard = true;
    // The reason is stored before this call because abort() emits finished at once: onFinished
    // reports it and frees the Transfer, so `t` must not be used afterwards. When onFinished
    // itself led here, the reply has already finished and abort() does nothing.
    reply->abort();
    return false;
}

// Judges the reply by its status on the first call and opens the file if the body is to be kept;
// later calls repeat that answer through `discard`, so each handler can call it without knowing
// which signal came first.
bool InstallerDownload::openSink(QNetworkReply *reply)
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
        if (!acceptsRange(reply))
            return false;
    } else if (t.start > 0) {
        // The whole file came back for a ranged request: start it over.
        t.start = 0;
        // With 0 here, onProgress takes the total from this reply's length.
        t.total = 0;
    }
    t.file.setFileName(t.path);
    // ReadWrite keeps the bytes already there, while the other mode empties the file. resize()
    // then drops whatever lies beyond the start, so the new bytes follow directly on the kept
    // ones.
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

void InstallerDownload::onData(QNetworkReply *reply)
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

void InstallerDownload::onProgress(QNetworkReply *reply, qint64 received, qint64 length)
{
    if (reply != _reply || !_transfer)
        return;
    Transfer &t = *_transfer;
    if (!openSink(reply) || length <= 0)
        return;
    // `received` counts this reply only: resumed at 3000, with 2000 received and a total of 10000,
    // the position is 5000 and the fraction 0.5.
    const qint64 downloaded = t.start + received;
    if (t.total < 1)
        t.total = length;
    saveProgress(t.version, downloaded, t.total);
    UpdatePresenter::instance().updateProgress(megabytes(downloaded), megabytes(t.total),
                                               double(downloaded) / double(t.total));
}

void InstallerDownload::onFinished(QNetworkReply *reply)
{
    // Deferred because the reply is still emitting the signal that led here; it comes before the
    // check so that replaced replies are released too.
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
            saveProgress(t.version, t.start + t.written, t.total);
    }

    if (t.rangeRejected && !t.restartedFromZero) {
        // The stored position is past what the server has: start again from zero.
        t.restartedFromZero = true;
        // clearProgress would also remove the current task id, which stays while the same download
        // goes on.
        StorageService::sp().remove(progressKey(t.version));
        StorageService::sp().remove(totalKey(t.version));
        QFile::remove(t.path);
        t.start = 0;
        t.total = 0;
        startTransfer();
        return;
    }
    // Checked before the reply's own error: after an abort() that error only says the operation
    // was canceled and would hide the stored reason.
    if (!t.failure.isEmpty()) {
        if (t.forgetPartial)
            dropPartial();
        finish(t.failure);
        return;
    }
    // The partial file and its progress stay in place, so the next start can resume. Without an
    // HTTP status, as when the connection fails, the reply's error text is used.
    if (reply->error() != QNetworkReply::NoError || (status != 200 && status != 206)) {
        finish(status >= 400 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString());
        return;
    }
    QString why;
    if (!verify(t.path, t.info, &why)) {
        // A bad file is not worth resuming: the next attempt starts from zero.
        dropPartial();
        finish(why);
        return;
    }
    clearProgress(t.version);
    SettingsStore &sp = StorageService::sp();
    sp.setString(kApkPath, t.path);
    sp.setBool(kIsDownloadCompleted, true);
    _checkedOffer = std::make_unique<AppVersionInfo>(t.info);
    finish(std::nullopt);
}

void InstallerDownload::dropPartial()
{
    QFile::remove(_transfer->path);
    clearProgress(_transfer->version);
    UpdatePresenter::instance().updateProgress(QStringLiteral("0"), QStringLiteral("0"), 0.0);
}

// Ends the attempt; nullopt means success. The transfer is moved out first, so `_transfer` is null
// while the callback runs: late signals are ignored, and a callback that starts a new download
// does not have it cleared afterwards.
void InstallerDownload::finish(const std::optional<QString> &failure)
{
    std::unique_ptr<Transfer> t = std::move(_transfer);
    if (t->done)
        t->done(failure);
}

// ---- verification ----

bool InstallerDownload::verify(const QString &path, const AppVersionInfo &info, QString *why)
{
    // The cheap checks come first, so a file of the wrong size is refused without being hashed.
    // Each refusal fills `why`.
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

#include "moc_installer_download.cpp"
