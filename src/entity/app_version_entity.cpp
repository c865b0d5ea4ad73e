/*
 * Hands the entities' JSON members over to the generated functions, so that key names are kept in
 * one place, outside the entities.
 */
#include "entity/app_version_entity.h"

#include "generated/json/app_version_entity.g.h"

AppVersionInfo AppVersionInfo::fromJson(const Json &map)
{
    return $AppVersionInfoFromJson(map);
}
Json AppVersionInfo::toJson() const
{
    return $AppVersionInfoToJson(*this);
}

AppVersionEntity AppVersionEntity::fromJson(const Json &map)
{
    return $AppVersionEntityFromJson(map);
}
Json AppVersionEntity::toJson() const
{
    return $AppVersionEntityToJson(*this);
}
