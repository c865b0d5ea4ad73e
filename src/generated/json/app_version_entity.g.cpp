/*
 * Maps the version entities to and from JSON objects, key by key. Each reader fills a default
 * entity through readField(), and the nested "info" comes back into this code by way of
 * JsonConvert, which looks up its reader by type name. Writers call each other directly.
 */
#include "generated/json/app_version_entity.g.h"

AppVersionEntity $AppVersionEntityFromJson(const Json &json)
{
    // Names this reader in the trace printed when a field fails to convert.
    static constexpr const char *reader = "$AppVersionEntityFromJson";
    AppVersionEntity entity;
    readField(reader, json, "update", entity.update);
    readField(reader, json, "info", entity.info);
    return entity;
}

Json $AppVersionEntityToJson(const AppVersionEntity &entity)
{
    Json data = Json::object();
    data["update"] = entity.update;
    // The key is written even without info, as null, which reads back as empty.
    data["info"] = entity.info ? $AppVersionInfoToJson(*entity.info) : Json();
    return data;
}

AppVersionInfo $AppVersionInfoFromJson(const Json &json)
{
    static constexpr const char *reader = "$AppVersionInfoFromJson";
    AppVersionInfo entity;
    readField(reader, json, "remind_title", entity.remindTitle);
    readField(reader, json, "version", entity.version);
    // Flags may also come as 0, 1, "0", "1" or "true"; other text, such as "yes", reads as false
    // and not as the default.
    readField(reader, json, "force_update", entity.forceUpdate);
    readField(reader, json, "no_remind", entity.noRemind);
    // Text is taken too: "2048" gives 2048 and "12.9" gives 12.
    readField(reader, json, "filesize", entity.filesize);
    readField(reader, json, "md5", entity.md5);
    readField(reader, json, "download_url", entity.downloadUrl);
    readField(reader, json, "download_filename", entity.downloadFilename);
    readField(reader, json, "remind_word", entity.remindWord);
    readField(reader, json, "download_url_win", entity.downloadUrlWin);
    return entity;
}

Json $AppVersionInfoToJson(const AppVersionInfo &entity)
{
    Json data = Json::object();
    data["remind_title"] = json::str(entity.remindTitle);
    data["version"] = json::str(entity.version);
    data["force_update"] = entity.forceUpdate;
    data["no_remind"] = entity.noRemind;
    data["filesize"] = entity.filesize;
    data["md5"] = json::str(entity.md5);
    data["download_url"] = json::str(entity.downloadUrl);
    data["download_filename"] = json::str(entity.downloadFilename);
    data["remind_word"] = json::str(entity.remindWord);
    data["download_url_win"] = json::str(entity.downloadUrlWin);
    return data;
}
