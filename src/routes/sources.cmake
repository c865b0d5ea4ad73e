target_sources(kalvo_core PRIVATE
  routes/navigator.h routes/navigator.cpp
  routes/route_table.h routes/route_table.cpp
  routes/my_navigator_observer.h routes/my_navigator_observer.cpp
)
target_sources(kalvo_ui PRIVATE
  routes/route_host.h routes/route_host.cpp
)
