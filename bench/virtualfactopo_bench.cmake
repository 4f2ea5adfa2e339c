# The face topology records of a composite virtual geometry against the real geometry's own
# records of the same real faces; the fixtures come from the tests.
target_link_libraries(virtualfactopo_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualfactopo_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom)
