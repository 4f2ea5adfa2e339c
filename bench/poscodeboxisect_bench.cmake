# The peers are CGAL's box_intersection_d and Boost.Geometry's rtree (header-only).
target_link_libraries(poscodeboxisect_bench PRIVATE tvgeom)
find_path(TV_CGAL_INCLUDE_DIR CGAL/box_intersection_d.h REQUIRED)
target_include_directories(poscodeboxisect_bench SYSTEM PRIVATE ${TV_CGAL_INCLUDE_DIR})
