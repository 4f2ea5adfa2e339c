# The CAD interface stand-in and its test variants, loaded by path in qncadconnection_test.
# Each variant is libtvcadlink_<name>.so, built from the stand-in's source with entries left
# out, other versions or a throwing getInterfaceName; none is installed.
set(tvcadlink_variants
  minimal:TVCADLINK_MINIMAL
  noseteq:TVCADLINK_NO_SETEQUATIONS
  nogeomunit:TVCADLINK_NO_GEOMUNIT
  noversion:TVCADLINK_NO_FEATUREVERSION
  export1:TVCADLINK_EXPORT_VERSION=1
  export2:TVCADLINK_EXPORT_VERSION=2
  paraminfo1:TVCADLINK_PARAMINFO_V1
  wrongversion:TVCADLINK_WRONG_VERSION
  notype:TVCADLINK_NO_FEATURETYPE
  throwingname:TVCADLINK_THROWING_NAME)
foreach(v ${tvcadlink_variants})
  string(REPLACE ":" ";" parts ${v})
  list(GET parts 0 name)
  list(GET parts 1 define)
  add_library(tvcadlink_${name} SHARED ${PROJECT_SOURCE_DIR}/lib/outside/tvcadlink/tvcadlink.cpp)
  target_include_directories(tvcadlink_${name} PRIVATE ${PROJECT_SOURCE_DIR}/lib/outside/tvcadlink/include)
  target_compile_definitions(tvcadlink_${name} PRIVATE TVCADLINK_BUILD ${define})
  # Helpers of the entries a variant leaves out stay unused.
  target_compile_options(tvcadlink_${name} PRIVATE -Wno-unused-function)
  target_link_options(tvcadlink_${name} PRIVATE -Wl,--no-undefined)
  set_target_properties(tvcadlink_${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/cadlink)
  add_dependencies(tvutil_tests tvcadlink_${name})
endforeach()
add_dependencies(tvutil_tests tvcadlink)
target_compile_definitions(tvutil_tests PRIVATE
  TVCADLINK_PATH="$<TARGET_FILE:tvcadlink>"
  TVCADLINK_VARIANT_DIR="${CMAKE_CURRENT_BINARY_DIR}/cadlink")
