# Collapsing edges, partitioning and deleting on virtual geometries; the fixtures come from the
# tests.
target_link_libraries(virtualcollapse_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(virtualcollapse_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual ${PROJECT_SOURCE_DIR}/tests/tvtavrelgeom)
