# The entity maps of the geometry manager against composing the same associations directly and
# against Eigen's SparseMatrix products of the same stacked maps (header-only).
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(entitymaps_bench PRIVATE tvtavrelgeom tvgeom tvdatacarrier Eigen3::Eigen)
# The rendering-mesh assembly row takes its fixtures from the tests.
target_include_directories(entitymaps_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
