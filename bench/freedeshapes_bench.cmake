# The peer of the interpolation curve is Eigen's spline fitting (header-only).
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(freedeshapes_bench PRIVATE tvdrawedit Eigen3::Eigen)
