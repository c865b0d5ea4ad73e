#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QObject;
struct AppVersionInfo;

// What the updater reads and keeps through the layers above it: the version reply read as an
// offer, the installer's download (transfer, resume, verification) and the progress it keeps
// in the settings store. The updater passes the offer along without looking inside; base/
// implements this and main/ installs it (and the tests' reset).
class UpdateBackend
{
public:
    struct Progress
    {
        qint64 progress = 0;
        qint64 total = 0;
    };
    // The failure's text, or none once the installer is on disk and checked.
    using Done = std::function<void(const std::optional<QString> &failure)>;

    // One installer download at a time; destroyed, it ends without reporting.
    class Download
    {
    public:
        virtual ~Download() = default;
        virtual bool isRunning() const = 0;
        // Downloads the installer `info` offers to `path` (inside `directory`) for the running
        // `version`; `done` hears of the outcome, after the transfer has ended.
        virtual void start(const QString &version, const AppVersionInfo &info, const QString &directory,
                           const QString &path, Done done) = 0;
        // The transfer ends unreported and the HTTP client goes with its worker thread.
        virtual void endNetwork() = 0;
        // The offer the last completed download was checked against; null before one completed.
        virtual const AppVersionInfo *checkedOffer() const = 0;
    };

    virtual ~UpdateBackend() = default;

    // The backend the updater uses; fatal while none is installed.
    static UpdateBackend &instance();
    // Installs `backend` for the process (main/, and the tests' reset); not owned.
    static void install(UpdateBackend *backend);

    // Reads a "checkNewVersion" reply object: false when it is no version reply; otherwise
    // `offer` is the offered version, or null when the reply offers no update.
    virtual bool readOffer(const Json &reply, std::shared_ptr<const AppVersionInfo> *offer) const = 0;

    virtual std::unique_ptr<Download> makeDownload() = 0;

    virtual Progress storedProgress(const QString &version) const = 0;
    virtual void saveProgress(const QString &version, qint64 progress, qint64 total) = 0;
    virtual void clearProgress(const QString &version) = 0;

    // Whether the file at `path` has the offered size and MD5; the reason when it has not.
    virtual bool verify(const QString &path, const AppVersionInfo &info, QString *why) const = 0;
};
