target_sources(kalvo_core PRIVATE
  base/build_settings.h.in
  base/fonts.h base/fonts.cpp
  base/provider.h base/provider.cpp
  base/provider_create.h base/provider_create.cpp base/provider_list.cpp
  base/storage_service.h base/storage_service.cpp
  base/installer_download.h base/installer_download.cpp
  base/installer_backend.h base/installer_backend.cpp
)
