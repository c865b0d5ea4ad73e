/*
 * Plugs the installer download into the updater: a server reply is converted and reduced to an
 * offer here, and everything else is handed on to InstallerDownload.
 */
#include "base/installer_backend.h"

#include "base/installer_download.h"
#include "entity/app_version_entity.h"

InstallerBackend &InstallerBackend::instance()
{
    static InstallerBackend backend;
    return backend;
}

// False means the reply could not be converted, and `offer` is then left as it was. True with a
// null offer means no update: either the update flag is not set or the info is absent.
bool InstallerBackend::readOffer(const Json &reply, std::shared_ptr<const AppVersionInfo> *offer) const
{
    const std::optional<AppVersionEntity> read = jsonConvert().convert<AppVersionEntity>(reply);
    if (!read)
        return false;
    if (read->update && read->info)
        *offer = std::make_shared<const AppVersionInfo>(*read->info);
    else
        offer->reset();
    return true;
}

std::unique_ptr<UpdateBackend::Download> InstallerBackend::makeDownload()
{
    return std::make_unique<InstallerDownload>();
}

UpdateBackend::Progress InstallerBackend::storedProgress(const QString &version) const
{
    return InstallerDownload::storedProgress(version);
}

void InstallerBackend::saveProgress(const QString &version, qint64 progress, qint64 total)
{
    InstallerDownload::saveProgress(version, progress, total);
}

void InstallerBackend::clearProgress(const QString &version)
{
    InstallerDownload::clearProgress(version);
}

bool InstallerBackend::verify(const QString &path, const AppVersionInfo &info, QString *why) const
{
    return InstallerDownload::verify(path, info, why);
}
