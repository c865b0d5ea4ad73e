# With the Makefile generators, Qt 6.4 lists each target's moc outputs anew at every build
# (its cmake_automoc_parser rewrites <target>_json_file_list.txt even when nothing changed),
# which runs moc --collect-json and the QML type registrations again, recompiles them and
# relinks everything after. The lister is run through a wrapper that keeps an unchanged list.
# Ninja takes another path (dependency files) and needs none of this.
if(NOT CMAKE_GENERATOR MATCHES "Makefiles" OR NOT TARGET Qt6::cmake_automoc_parser
   OR Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
  return()
endif()
get_target_property(_kalvo_parser_configs Qt6::cmake_automoc_parser IMPORTED_CONFIGURATIONS)
set(KALVO_AUTOMOC_PARSER "")
foreach(_config NONE ${_kalvo_parser_configs})
  get_target_property(_location Qt6::cmake_automoc_parser IMPORTED_LOCATION_${_config})
  if(_location AND NOT KALVO_AUTOMOC_PARSER)
    set(KALVO_AUTOMOC_PARSER "${_location}")
  endif()
endforeach()
if(NOT KALVO_AUTOMOC_PARSER)
  return()
endif()
set(_kalvo_wrapper "${CMAKE_BINARY_DIR}/automoc_list_if_changed.sh")
configure_file("${CMAKE_CURRENT_LIST_DIR}/automoc_list_if_changed.sh.in" "${_kalvo_wrapper}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set_property(TARGET Qt6::cmake_automoc_parser PROPERTY IMPORTED_LOCATION "${_kalvo_wrapper}")
foreach(_config NONE ${_kalvo_parser_configs})
  set_property(TARGET Qt6::cmake_automoc_parser PROPERTY IMPORTED_LOCATION_${_config} "${_kalvo_wrapper}")
endforeach()
