# Boolean operations on virtual geometries against the same operations on their real
# geometries, and the composition of virtual topologies against virtualize of the real result;
# the fixtures come from the tests.
target_link_libraries(virtualcsg_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualcsg_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/real ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual
                           ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
