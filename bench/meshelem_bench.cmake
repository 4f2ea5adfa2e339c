# Measured against Eigen's computeDirect (header-only).
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
target_link_libraries(meshelem_bench PRIVATE tvgeom Eigen3::Eigen)
