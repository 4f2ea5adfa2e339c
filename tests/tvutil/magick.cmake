# The image tests load GraphicsMagick from its Debian folder and see its headers for the record
# layouts; the peers (gm, python3-pil) check the files written.
find_path(TV_GRAPHICSMAGICK_LIB_DIR libGraphicsMagick-Q16.so.3 PATHS /usr/lib /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH)
target_include_directories(tvutil_tests SYSTEM PRIVATE ${TV_GRAPHICSMAGICK_INCLUDE_DIR})
target_compile_definitions(tvutil_tests PRIVATE TV_GRAPHICSMAGICK_DIR="${TV_GRAPHICSMAGICK_LIB_DIR}")
