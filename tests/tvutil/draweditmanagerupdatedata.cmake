# The stand-in constraint-geometry library that draweditmanagerupdatedata_test loads at run time.
add_library(cghtestlib SHARED ${CMAKE_CURRENT_SOURCE_DIR}/cghtestlib.cpp)
target_link_libraries(cghtestlib PRIVATE tvutil Boost::boost)
set_target_properties(cghtestlib PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/cgh
  CXX_VISIBILITY_PRESET hidden)
add_dependencies(tvutil_tests cghtestlib)
target_compile_definitions(tvutil_tests PRIVATE CGH_TEST_LIBRARY_PATH="$<TARGET_FILE:cghtestlib>")
