# The peer is Eigen's SparseMatrix (header-only).
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(geomassoc_bench PRIVATE tvgeom Eigen3::Eigen)
