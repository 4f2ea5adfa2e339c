# The mesh import's partition and duplicate pass; the peers are Gmsh's classifySurfaces
# (libgmsh-dev), CGAL's planar region growing (header-only, with GMP and MPFR) and std::sort.
target_link_libraries(geommeshimport_bench PRIVATE tvgeom gmsh gmp mpfr)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
target_link_libraries(geommeshimport_bench PRIVATE Eigen3::Eigen)
