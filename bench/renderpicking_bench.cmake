# The picking primitives against CGAL's inexact-constructions kernel (header-only) and its
# AABB tree.
target_link_libraries(renderpicking_bench PRIVATE tvgeom tvdatacarrier gmp mpfr)
find_path(TV_CGAL_INCLUDE_DIR CGAL/box_intersection_d.h REQUIRED)
target_include_directories(renderpicking_bench SYSTEM PRIVATE ${TV_CGAL_INCLUDE_DIR})
