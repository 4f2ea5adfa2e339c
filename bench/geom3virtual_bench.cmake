# The virtual 3-D geometry over an identity topology against its real geometry (the queries a
# user would otherwise ask the real part), and cached polygons against a vector of pointers;
# the grid fixture comes from the tests.
target_link_libraries(geom3virtual_bench PRIVATE tvtavrelgeom tvgeom)
target_include_directories(geom3virtual_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom)
