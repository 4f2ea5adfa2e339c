# The WebM encoder stand-in that webmanimationwriter_test loads by name, found through
# LD_LIBRARY_PATH in fresh test processes; its test hook header gives the record copy.
add_dependencies(tvutil_tests tvwebm)
target_include_directories(tvutil_tests PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvwebm/include)
target_compile_definitions(tvutil_tests PRIVATE TVWEBM_STANDIN_PATH="$<TARGET_FILE:tvwebm>")
