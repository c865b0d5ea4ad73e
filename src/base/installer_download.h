#pragma once

#include "entity/app_version_entity.h"
#include "utils/update_backend.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One installer download at a time: the HTTP transfer outside the service client, its resume
// over the bytes an earlier attempt left on disk, the size and MD5 check of the result, and
// the progress keys in the settings store. The holder hears of the progress through the
// updater's presenter; the outcome goes to the caller.
class InstallerDownload : public QObject, public UpdateBackend::Download
{
    Q_OBJECT
public:
    using Progress = UpdateBackend::Progress;
    using Done = UpdateBackend::Done;

    // A download that receives nothing for this long fails, to be resumed by a later check.
    static constexpr std::chrono::seconds stallTimeout{60};

    explicit InstallerDownload(QObject *parent = nullptr);
    ~InstallerDownload() override;
    void endNetwork() override;

    bool isRunning() const override { return bool(_transfer); }
    void start(const QString &version, const AppVersionInfo &info, const QString &directory,
               const QString &path, Done done) override;
    const AppVersionInfo *checkedOffer() const override { return _checkedOffer.get(); }

    static Progress storedProgress(const QString &version);
    static void saveProgress(const QString &version, qint64 progress, qint64 total);
    static void clearProgress(const QString &version);

    // Whether the file at `path` has the offered size and MD5; the reason when it has not.
    static bool verify(const QString &path, const AppVersionInfo &info, QString *why);

private:
    struct Transfer;

    bool prepareDirectory(const QString &directory, QString *error) const;
    void startTransfer();
    bool openSink(QNetworkReply *reply);
    bool acceptsRange(QNetworkReply *reply);
    void onData(QNetworkReply *reply);
    void onProgress(QNetworkReply *reply, qint64 received, qint64 length);
    void onFinished(QNetworkReply *reply);
    void dropPartial();
    void finish(const std::optional<QString> &failure);
    QNetworkAccessManager *network();

    QNetworkAccessManager *_network = nullptr;
    std::unique_ptr<Transfer> _transfer;
    // The cancel token of the running transfer: its reply.
    QPointer<QNetworkReply> _reply;
    std::unique_ptr<AppVersionInfo> _checkedOffer;
};
