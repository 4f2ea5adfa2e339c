# Pair records against Boost.Graph connected components (header-only) plus a sort; the
# adjacency comes from the test fixtures.
target_link_libraries(geomutil_bench PRIVATE tvgeom)
target_include_directories(geomutil_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
