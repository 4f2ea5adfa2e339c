# The render-data algorithms against CGAL's Polygon_mesh_processing measures and
# Side_of_triangle_mesh (header-only; CGAL's kernel needs GMP and MPFR) and against copying the
# carrier's own arrays (the floor).
target_link_libraries(renderdrawalgo_bench PRIVATE tvgeom tvtavrelgeom tvdatacarrier gmp mpfr)
find_path(TV_CGAL_INCLUDE_DIR CGAL/box_intersection_d.h REQUIRED)
target_include_directories(renderdrawalgo_bench SYSTEM PRIVATE ${TV_CGAL_INCLUDE_DIR})
