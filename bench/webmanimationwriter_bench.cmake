# The WebM benchmark links the encoder stand-in, so the writer's load by name finds it loaded;
# frame files are read through GraphicsMagick from its Debian folder, and vpxenc is the peer.
find_path(TV_GRAPHICSMAGICK_LIB_DIR libGraphicsMagick-Q16.so.3 PATHS /usr/lib /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH)
target_link_libraries(webmanimationwriter_bench PRIVATE tvwebm)
target_include_directories(webmanimationwriter_bench SYSTEM PRIVATE ${TV_GRAPHICSMAGICK_INCLUDE_DIR})
target_compile_definitions(webmanimationwriter_bench PRIVATE TV_GRAPHICSMAGICK_DIR="${TV_GRAPHICSMAGICK_LIB_DIR}")
