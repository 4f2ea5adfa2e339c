# Grouping with imprint and solidification of virtual geometries against the same operations on
# their real geometries; the fixtures come from the tests.
target_link_libraries(virtualextract2_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualextract2_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/real ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual
                           ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
