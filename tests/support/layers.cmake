cmake_minimum_required(VERSION 3.25)
# Fails when a file of src/ includes one from a layer above its own. The layers, lowest first
# (a file may include its own layer and the ones below):
#   utils; entity, generated; base; platform, routes; providers and the toast (with the
#   curves it moves by); components, dilog; pages; main.
# ALLOWED lists the files that still reach up, each with the reason in the comment beside it;
# the list only shrinks.
set(layer_utils 0)
set(layer_entity 1)
set(layer_generated 1)
set(layer_base 2)
set(layer_platform 3)
set(layer_routes 3)
set(layer_providers 4)
set(layer_components 5)
set(layer_dilog 5)
set(layer_pages 6)
set(layer_main 7)

set(allowed
  # The list of every state holder, to make them; the one deliberate upward include.
  base/provider_list.cpp
)

function(layer_of path out)
  string(REGEX MATCH "^[^/]+" dir "${path}")
  if(path MATCHES "^components/(toast|motion)\\.")
    set(${out} ${layer_providers} PARENT_SCOPE)
  elseif(DEFINED layer_${dir})
    set(${out} ${layer_${dir}} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC_DIR}" "${SRC_DIR}/*.h" "${SRC_DIR}/*.cpp")
set(faults "")
foreach(file IN LISTS sources)
  layer_of("${file}" own)
  if(own STREQUAL "")
    string(APPEND faults "\n  ${file}: in no layer")
    continue()
  endif()
  if(file IN_LIST allowed)
    continue()
  endif()
  file(STRINGS "${SRC_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
    layer_of("${target}" theirs)
    if(NOT theirs STREQUAL "" AND theirs GREATER own)
      string(APPEND faults "\n  ${file} includes ${target}")
    endif()
  endforeach()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "includes against the layer order:${faults}")
endif()
