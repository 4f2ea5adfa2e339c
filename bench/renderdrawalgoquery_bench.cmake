# pointInSolid against CGAL's Side_of_triangle_mesh (header-only; CGAL's kernel needs GMP and
# MPFR) on the welded mesh of the same triangles.
target_link_libraries(renderdrawalgoquery_bench PRIVATE tvgeom tvtavrelgeom tvdatacarrier gmp mpfr)
find_path(TV_CGAL_INCLUDE_DIR CGAL/box_intersection_d.h REQUIRED)
target_include_directories(renderdrawalgoquery_bench SYSTEM PRIVATE ${TV_CGAL_INCLUDE_DIR})
