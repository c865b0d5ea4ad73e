# The frame sequences, drawn by tools/frame_pictures in one run: the AI teacher's four heads
# (name and number of frames), and for every title picture under title/ its animated title
# icon of 45 frames.
set(head_sequences
  ai_teacher_head:101
  ai_teacher_head_loading:101
  ai_teacher_head_noaction:101
  ai_teacher_head_click:52)
set(title_icon_frames 45)

file(GLOB title_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/title/*@2x.svg)
set(title_names)
set(title_sequences)
foreach(source ${title_sources})
  get_filename_component(name ${source} NAME)
  string(REPLACE "@2x.svg" "" name "${name}")
  list(APPEND title_names ${name})
  list(APPEND title_sequences ${name}:${title_icon_frames})
endforeach()

set(frame_root ${CMAKE_CURRENT_BINARY_DIR}/assets/images)
set(frame_outputs)
foreach(sequence ${head_sequences})
  string(REPLACE ":" ";" parts "${sequence}")
  list(GET parts 0 name)
  list(GET parts 1 frames)
  foreach(i RANGE 1 ${frames})
    list(APPEND frame_outputs ${frame_root}/ai/${name}${i}.png)
  endforeach()
endforeach()
foreach(name ${title_names})
  foreach(i RANGE 1 ${title_icon_frames})
    list(APPEND frame_outputs ${frame_root}/gif/${name}${i}.png)
  endforeach()
endforeach()

add_custom_command(OUTPUT ${frame_outputs}
  COMMAND frame_pictures ${frame_root} ${CMAKE_CURRENT_SOURCE_DIR}/src/title
          --heads ${head_sequences} --titles ${title_sequences}
  DEPENDS frame_pictures ${title_sources}
  COMMENT "Drawing the frame sequences"
  VERBATIM)

# Into the resources, under ":/assets/images/...", uncompressed.
kalvo_add_resource_object(frame_sequences FILES ${frame_outputs} OPTIONS --no-compress)
