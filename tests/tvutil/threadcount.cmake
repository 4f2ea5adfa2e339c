# The processor-binding probe that threadcount_test runs in child processes, and the
# profiler wrapper stand-ins that profilerwrapper_test loads.
add_executable(ompbind_probe ${CMAKE_CURRENT_SOURCE_DIR}/ompbind_probe.cpp)
target_link_libraries(ompbind_probe PRIVATE tvutil OpenMP::OpenMP_CXX)

add_dependencies(tvutil_tests ompbind_probe tvvtune tviadvisor)
target_compile_definitions(tvutil_tests PRIVATE
  OMPBIND_PROBE_PATH="$<TARGET_FILE:ompbind_probe>"
  TVVTUNE_STANDIN_PATH="$<TARGET_FILE:tvvtune>"
  TVIADVISOR_STANDIN_PATH="$<TARGET_FILE:tviadvisor>")
