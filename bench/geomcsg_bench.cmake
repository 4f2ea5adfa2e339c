# Measured against the same kernel calls made directly; the fixtures are the tests' cube grid.
target_link_libraries(geomcsg_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(geomcsg_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
