target_sources(kalvo_core PRIVATE
  components/toast.h components/toast.cpp
)
include(components/video_components/sources.cmake)
