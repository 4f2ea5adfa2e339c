# The peers are CGAL's Polygon_mesh_processing volume and area on a Surface_mesh (header-only;
# CGAL's kernel needs GMP and MPFR).
target_link_libraries(renderdrawalgomeasure_bench PRIVATE tvgeom tvdatacarrier gmp mpfr)
find_path(TV_CGAL_INCLUDE_DIR CGAL/box_intersection_d.h REQUIRED)
target_include_directories(renderdrawalgomeasure_bench SYSTEM PRIVATE ${TV_CGAL_INCLUDE_DIR})
