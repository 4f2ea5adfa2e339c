# Shared settings for the project's libraries and tests.

# tv_library(NAME EXPORT_DEFINE SOURCES...): a shared library of ours with hidden
# visibility and its own export macro switched to "building".
function(tv_library name export_define)
  add_library(${name} SHARED ${ARGN})
  target_compile_definitions(${name} PRIVATE ${export_define})
  set_target_properties(${name} PROPERTIES LINK_FLAGS "-Wl,--no-undefined")
endfunction()

# tv_gtest(NAME SOURCES... LIBS ...): a GoogleTest binary whose tests each run in a
# process of their own through CTest.
function(tv_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TV_SOURCE_DIR=${PROJECT_SOURCE_DIR};TV_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
