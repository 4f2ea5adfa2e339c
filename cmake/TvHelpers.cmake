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

# tv_alloc_policy(TARGET): gives a shared library of ours (other than tvutil) its own copy of
# the allocation policy: the replaced global operator new/delete and the vector storage
# functions, chosen by ITBB_LEVEL like every other library of the process.
function(tv_alloc_policy target)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${target}_allocpolicy.cpp)
  file(WRITE ${src}.in "// The allocation policy of this library.\n#include \"qnvecalloc.h\"\n#include \"qnalloc_impl.h\"\n")
  configure_file(${src}.in ${src} COPYONLY)
  target_sources(${target} PRIVATE ${src})
  target_compile_definitions(${target} PRIVATE QN_LOCAL_ALLOC_POLICY=1)
  if(TV_HAVE_TBB_SAFER_FREE)
    target_compile_definitions(${target} PRIVATE TV_HAVE_TBB_SAFER_FREE=1)
  endif()
  target_link_libraries(${target} PRIVATE ${TBBMALLOC_LIBRARY})
endfunction()
