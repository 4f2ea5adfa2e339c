# The peer is Eigen's Affine3d (header-only).
target_link_libraries(transform_bench PRIVATE tvgeom)
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(transform_bench PRIVATE Eigen3::Eigen)
