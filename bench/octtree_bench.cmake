# The peers are nanoflann's k-d tree and CGAL's AABB tree (header-only; CGAL's kernel needs
# GMP and MPFR); the team runs go through tvutil's parallel-loop helpers.
target_link_libraries(octtree_bench PRIVATE tvgeom gmp mpfr)
find_path(TV_CGAL_INCLUDE_DIR CGAL/box_intersection_d.h REQUIRED)
find_path(TV_NANOFLANN_INCLUDE_DIR nanoflann.hpp REQUIRED)
target_include_directories(octtree_bench SYSTEM PRIVATE ${TV_CGAL_INCLUDE_DIR} ${TV_NANOFLANN_INCLUDE_DIR})
