find_path(TV_GRAPHICSMAGICK_LIB_DIR libGraphicsMagick-Q16.so.3 PATHS /usr/lib /usr/lib/x86_64-linux-gnu NO_DEFAULT_PATH)
target_include_directories(image_bench SYSTEM PRIVATE ${TV_GRAPHICSMAGICK_INCLUDE_DIR})
target_compile_definitions(image_bench PRIVATE TV_GRAPHICSMAGICK_DIR="${TV_GRAPHICSMAGICK_LIB_DIR}")
