#pragma once

#include "entity/app_version_entity.h"

// Readers start from the defaults and take each key, in table order, only when it converts.
// Writers give every key in table order.
AppVersionEntity $AppVersionEntityFromJson(const Json &json);
Json $AppVersionEntityToJson(const AppVersionEntity &entity);
AppVersionInfo $AppVersionInfoFromJson(const Json &json);
Json $AppVersionInfoToJson(const AppVersionInfo &entity);
