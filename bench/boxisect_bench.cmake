# The peers are CGAL's box_intersection_d and Boost.Geometry's rtree (header-only); the
# removal event is the one the tests derive.
target_link_libraries(boxisect_bench PRIVATE tvgeom)
find_path(TV_CGAL_INCLUDE_DIR CGAL/box_intersection_d.h REQUIRED)
target_include_directories(boxisect_bench SYSTEM PRIVATE ${TV_CGAL_INCLUDE_DIR})
target_include_directories(boxisect_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/tvgeom/foundation)
