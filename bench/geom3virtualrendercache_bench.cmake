# The render data of a virtual geometry from its render cache (a replayed record on a copy of the
# root's mesh) against the render update of the same geometry from the real render data, and a
# second request of the built slot against the real geometry's transfer of its own cached mesh;
# the fixtures come from the tests.
target_link_libraries(geom3virtualrendercache_bench PRIVATE tvgeom tvtavrelgeom tvdatacarrier gmp mpfr)
find_path(TV_CGAL_INCLUDE_DIR CGAL/box_intersection_d.h REQUIRED)
target_include_directories(geom3virtualrendercache_bench SYSTEM PRIVATE ${TV_CGAL_INCLUDE_DIR})
target_include_directories(geom3virtualrendercache_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench
                           ${PROJECT_SOURCE_DIR}/tests/tvgeom ${PROJECT_SOURCE_DIR}/tests/tvgeom/virtual
                           ${PROJECT_SOURCE_DIR}/lib/outside/tvtavrelgeom/include)
