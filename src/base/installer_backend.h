#pragma once

#include "utils/update_backend.h"

// The updater's backend of the running application: the version entity for the reply,
// InstallerDownload for the transfer, its progress keys and its check.
class InstallerBackend : public UpdateBackend
{
public:
    // The one the process installs.
    static InstallerBackend &instance();

    bool readOffer(const Json &reply, std::shared_ptr<const AppVersionInfo> *offer) const override;
    std::unique_ptr<Download> makeDownload() override;
    Progress storedProgress(const QString &version) const override;
    void saveProgress(const QString &version, qint64 progress, qint64 total) override;
    void clearProgress(const QString &version) override;
    bool verify(const QString &path, const AppVersionInfo &info, QString *why) const override;
};
