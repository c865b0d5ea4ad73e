/*
 * Plain values for the answer to a version check, together with the type names by which
 * JsonConvert finds their readers.
 */
#pragma once

#include "generated/json/json_convert_content.h"

#include <QString>
#include <optional>

// The offered version, as "checkNewVersion" describes it.
struct AppVersionInfo
{
    QString remindTitle;
    QString version;
    bool forceUpdate = false;
    bool noRemind = false;
    qint64 filesize = 0;
    QString md5;
    QString downloadUrl;
    QString downloadFilename;
    QString remindWord;
    QString downloadUrlWin;

    static AppVersionInfo fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const AppVersionInfo &) const = default;
};

// The data of a "checkNewVersion" reply.
struct AppVersionEntity
{
    bool update = false;
    // Empty when the reply has no "info", or one that is null or not an object; toJson() then
    // writes null.
    std::optional<AppVersionInfo> info;

    static AppVersionEntity fromJson(const Json &map);
    Json toJson() const;
};

// The name must equal the key in JsonConvertClassCollection::readers(), or the conversion gives
// none.
template <> struct JsonTypeName<AppVersionInfo>
{
    static QString name() { return QStringLiteral("AppVersionInfo"); }
};
template <> struct JsonTypeName<AppVersionEntity>
{
    static QString name() { return QStringLiteral("AppVersionEntity"); }
};
