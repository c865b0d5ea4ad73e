# The HTML view with TeX formulas: MathJax in a JavaScript engine on a thread of its own,
# QTextDocument layout, pictures over http(s); the painted item is in the UI library.
target_sources(kalvo_core PRIVATE
  platform/html/tex_engine.h platform/html/tex_engine.cpp
  platform/html/tex_renderer.h platform/html/tex_renderer.cpp
  platform/html/picture_loader.h platform/html/picture_loader.cpp
  platform/html/html_fragment.h platform/html/html_fragment.cpp
  platform/html/html_layout.h platform/html/html_layout.cpp
  platform/html/html_layout_parts.h platform/html/html_layout_hub.h
  platform/html/html_object_handler.h platform/html/html_object_boxes.cpp
  platform/html/html_builder.h platform/html/html_builder.cpp platform/html/html_builder_layout.cpp
)
target_link_libraries(kalvo_core PUBLIC Qt6::Svg)
target_sources(kalvo_ui PRIVATE
  platform/html/html_segment_item.h platform/html/html_segment_item.cpp
)

# MathJax bundled into one script from the pinned npm packages, embedded in the core.
add_subdirectory(${PROJECT_SOURCE_DIR}/third_party/mathjax ${PROJECT_BINARY_DIR}/third_party/mathjax)
target_link_libraries(kalvo_core PRIVATE kalvo_mathjax_bundle)
# Downloaded pictures are decoded on worker threads.
target_link_libraries(kalvo_core PRIVATE Qt6::Concurrent)
